#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "common/text_file.h"
#include "support/temp_dir.h"

namespace sirol {
namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

unsigned mode(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 0777;
}

TEST(TextFile, LinesEndInCrLfAsUtf8)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("lines.txt"));
    writeTextLines(path, {QStringLiteral("a"), QString::fromUtf8("한글"), QString()});
    EXPECT_EQ(contents(path), QByteArray("a\r\n\xED\x95\x9C\xEA\xB8\x80\r\n\r\n"));
}

TEST(TextFile, TextGetsCrLfForEveryBareLf)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a\nb", "a\r\nb"}, {"a\r\nb\n", "a\r\nb\r\n"}, {"\n\n", "\r\n\r\n"}, {"", ""}, {"x", "x"},
    };
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("text.sql"));
    for (const auto& [text, bytes] : cases) {
        writeTextFile(path, QString::fromUtf8(text));
        EXPECT_EQ(contents(path), QByteArray(bytes)) << text;
    }
}

TEST(TextFile, ReadsLinesWithLfOrCrLf)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\nb\n", {"a", "", "b"}},
        {"", {}},
        {"\r\n", {""}},
        {"\xEF\xBB\xBFx\n", {"x"}},
        {"\xED\x95\x9C\r\nz", {QString::fromUtf8("한"), "z"}},
    };
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("in.txt"));
    for (const auto& [bytes, lines] : cases) {
        put(path, QByteArray(bytes));
        EXPECT_EQ(readTextLines(path), lines) << bytes;
    }
}

TEST(TextFile, FailedWriteKeepsTheOldFile)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("keep.txt"));
    put(path, "old\r\n");

    // Let the file system refuse anything past 1 KiB while the write runs.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString description;
    try {
        writeTextLines(path, QStringList(200, QStringLiteral("0123456789")));
    } catch (const Error& e) {
        description = e.description();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(description.startsWith(path + QStringLiteral(": "))) << description.toStdString();
    EXPECT_EQ(contents(path), QByteArray("old\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")});
}

TEST(TextFile, MissingFolderOrFileThrowsWithDescription)
{
    test::TempFolder dir;
    const QString missing = dir.file(QStringLiteral("no/such/file.txt"));
    EXPECT_THROW(writeTextLines(missing, {QStringLiteral("x")}), Error);
    try {
        readTextLines(missing);
        FAIL() << "read of a missing file succeeded";
    } catch (const Error& e) {
        EXPECT_TRUE(e.description().startsWith(missing + QStringLiteral(": "))) << e.description().toStdString();
        EXPECT_GT(e.description().size(), missing.size() + 2);
    }
}

TEST(TextFile, PrivateFilesAreOwnerOnlyAlsoWhenReplacingAnOpenOne)
{
    test::TempFolder dir;
    const QString fresh = dir.file(QStringLiteral("fresh.dat"));
    writeTextLines(fresh, {QStringLiteral("secret")}, FileAccess::Private);
    EXPECT_EQ(mode(fresh), 0600u);

    const QString existing = dir.file(QStringLiteral("existing.dat"));
    put(existing, "old");
    ::chmod(QFile::encodeName(existing).constData(), 0644);
    writeTextFile(existing, QStringLiteral("secret"), FileAccess::Private);
    EXPECT_EQ(mode(existing), 0600u);
    EXPECT_EQ(contents(existing), QByteArray("secret"));
}

TEST(TextFile, OnlyRegularFilesAreReadAndOthersAreRefusedAtOnce)
{
    test::TempFolder dir;
    const QString regular = dir.file(QStringLiteral("real.txt"));
    put(regular, "x\r\n");
    const QString link = dir.file(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(regular, link));
    EXPECT_EQ(readTextLines(link), QStringList{QStringLiteral("x")});

    // A FIFO with no writer would block an ordinary open for ever.
    const QString fifo = dir.file(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, dir.path()}) {
        try {
            readTextLines(path);
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.description(), path + QStringLiteral(": not a regular file"));
        }
        EXPECT_THROW(readRegularFile(path), Error);
    }
}

}  // namespace
}  // namespace sirol
