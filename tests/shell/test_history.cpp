#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "shell/login/history.h"
#include "shell/login/menchex.h"
#include "support/temp_dir.h"

namespace sirol {
namespace {

class History : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    DataProtection protection() const { return DataProtection(dir_.file("key")); }
    QString path(const QString& name = "data/Sirol/history.dat") const { return dir_.file(name); }
    QString stored(const QString& password) const { return encode_saved_password(password, protection()); }

    QByteArray fileBytes(const QString& file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void writeBytes(const QString& file, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The lines back as entries, the third field decoded.
    QList<HistoryEntry> decoded(const QStringList& lines) const
    {
        QList<HistoryEntry> out;
        for (const QString& line : lines) {
            const QStringList f = line.split(u';');
            EXPECT_EQ(f.size(), 3) << line.toStdString();
            if (f.size() == 3)
                out.append({f[0], f[1], decode_saved_password(f[2], protection()).value_or("")});
        }
        return out;
    }

    test::TempFolder dir_;
};

TEST_F(History, ParsesLines)
{
    struct Case {
        const char* label;
        QString text;
        QList<HistoryEntry> expected;
    };
    const Case cases[] = {
        {"CR LF", "ORCL;SCOTT;\r\nTEST;SYSTEM;\r\n", {{"ORCL", "SCOTT", ""}, {"TEST", "SYSTEM", ""}}},
        {"LF", "ORCL;SCOTT;\nTEST;SYSTEM;\n", {{"ORCL", "SCOTT", ""}, {"TEST", "SYSTEM", ""}}},
        {"no final line end", "ORCL;SCOTT;", {{"ORCL", "SCOTT", ""}}},
        {"leading blanks skipped", " \tORCL;SCOTT;\r\n", {{"ORCL", "SCOTT", ""}}},
        {"commas belong to the names", "OR,CL;SC,OTT;\r\n", {{"OR,CL", "SC,OTT", ""}}},
        {"empty service", ";SCOTT;\r\n", {{"", "SCOTT", ""}}},
        {"saved password", "ORCL;SCOTT;" + stored("Tiger") + "\r\n", {{"ORCL", "SCOTT", "Tiger"}}},
        {"password that does not decode", "ORCL;SCOTT;bm90IGEgcGFzc3dvcmQ=\r\n", {{"ORCL", "SCOTT", ""}}},
        {"further semicolons belong to the third field", "ORCL;SCOTT;" + stored("Tiger") + ";x\r\n",
         {{"ORCL", "SCOTT", ""}}},
        {"short line ends the reading", "A;U;\r\nbroken;line\r\nB;V;\r\n", {{"A", "U", ""}}},
        {"empty line ends the reading", "A;U;\r\n\r\nB;V;\r\n", {{"A", "U", ""}}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseHistory(c.text, protection()), c.expected) << c.label;
}

TEST_F(History, ReadsNoMoreThan254Entries)
{
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QString("S%1;U;\r\n").arg(i, 3, 10, QChar('0'));
    const QList<HistoryEntry> entries = parseHistory(text, protection());
    ASSERT_EQ(entries.size(), 254);
    EXPECT_EQ(entries.front().service, "S000");
    EXPECT_EQ(entries.back().service, "S253");
}

TEST_F(History, SortsByServiceKeepingTheOrderOfEqualOnes)
{
    QList<HistoryEntry> entries{
        {"b", "1", ""}, {"A", "2", ""}, {"a", "3", ""}, {"", "4", ""}, {"A", "5", ""}, {"B", "6", ""},
    };
    sortHistory(entries);
    const QList<HistoryEntry> expected{
        {"", "4", ""}, {"A", "2", ""}, {"A", "5", ""}, {"B", "6", ""}, {"a", "3", ""}, {"b", "1", ""},
    };
    EXPECT_EQ(entries, expected);
}

TEST_F(History, LoadsTheFileSorted)
{
    writeBytes(path(), ("TEST;SYSTEM;\r\nORCL;SCOTT;" + stored("Tiger") + "\r\n").toUtf8());
    const QList<HistoryEntry> expected{{"ORCL", "SCOTT", "Tiger"}, {"TEST", "SYSTEM", ""}};
    EXPECT_EQ(loadHistory(path(), protection()), expected);
    EXPECT_TRUE(loadHistory(path("missing/history.dat"), protection()).isEmpty());
}

TEST_F(History, AppliesALogin)
{
    const QList<HistoryEntry> start{{"ORCL", "SCOTT", "Tiger"}, {"ORCL", "SYSTEM", "Manager"}, {"TEST", "SYS", ""}};
    struct Case {
        const char* label;
        HistoryLogin login;
        QList<HistoryEntry> list;   // afterwards
        QList<HistoryEntry> lines;  // the file, decoded
    };
    const Case cases[] = {
        {"same login, new password saved",
         {"ORCL", "SCOTT", "Lion", true},
         {{"ORCL", "SCOTT", "Lion"}, {"ORCL", "SYSTEM", "Manager"}, {"TEST", "SYS", ""}},
         {{"ORCL", "SCOTT", "Lion"}, {"ORCL", "SYSTEM", "Manager"}, {"TEST", "SYS", ""}}},
        {"same login, Save Password off",
         {"ORCL", "SYSTEM", "Manager", false},
         {{"ORCL", "SCOTT", "Tiger"}, {"ORCL", "SYSTEM", ""}, {"TEST", "SYS", ""}},
         {{"ORCL", "SCOTT", "Tiger"}, {"ORCL", "SYSTEM", ""}, {"TEST", "SYS", ""}}},
        {"names upper-cased, password as typed",
         {"orcl", "scott", "MixedCase", true},
         {{"ORCL", "SCOTT", "MixedCase"}, {"ORCL", "SYSTEM", "Manager"}, {"TEST", "SYS", ""}},
         {{"ORCL", "SCOTT", "MixedCase"}, {"ORCL", "SYSTEM", "Manager"}, {"TEST", "SYS", ""}}},
        {"new login appended",
         {"DEMO", "HR", "hr", true},
         start,
         {{"ORCL", "SCOTT", "Tiger"}, {"ORCL", "SYSTEM", "Manager"}, {"TEST", "SYS", ""}, {"DEMO", "HR", "hr"}}},
        {"new login, Save Password off",
         {"DEMO", "HR", "hr", false},
         start,
         {{"ORCL", "SCOTT", "Tiger"}, {"ORCL", "SYSTEM", "Manager"}, {"TEST", "SYS", ""}, {"DEMO", "HR", ""}}},
    };
    for (const Case& c : cases) {
        QList<HistoryEntry> list = start;
        const QStringList lines = historyLines(list, c.login, protection());
        EXPECT_EQ(list, c.list) << c.label;
        EXPECT_EQ(decoded(lines), c.lines) << c.label;
    }
}

TEST_F(History, EveryMatchingEntryIsUpdatedAndLowerCaseNeverMatches)
{
    QList<HistoryEntry> list{{"ORCL", "SCOTT", "a"}, {"orcl", "scott", "b"}, {"ORCL", "SCOTT", "c"}};
    const QStringList lines = historyLines(list, {"ORCL", "SCOTT", "new", true}, protection());
    const QList<HistoryEntry> expected{{"ORCL", "SCOTT", "new"}, {"orcl", "scott", "b"}, {"ORCL", "SCOTT", "new"}};
    EXPECT_EQ(list, expected);
    EXPECT_EQ(decoded(lines), expected);

    QList<HistoryEntry> handWritten{{"orcl", "scott", ""}};
    const QList<HistoryEntry> both{{"orcl", "scott", ""}, {"ORCL", "SCOTT", "x"}};
    EXPECT_EQ(decoded(historyLines(handWritten, {"orcl", "scott", "x", true}, protection())), both);
}

TEST_F(History, StaysWithin254Entries)
{
    QList<HistoryEntry> full;
    for (int i = 0; i < 254; ++i)
        full.append({QString("S%1").arg(i, 3, 10, QChar('0')), "U", ""});

    QList<HistoryEntry> list = full;
    QStringList lines = historyLines(list, {"NEW", "U", "", false}, protection());
    ASSERT_EQ(lines.size(), 254);
    EXPECT_EQ(lines[252], "S252;U;");
    EXPECT_EQ(lines[253], "NEW;U;");
    EXPECT_EQ(list, full);

    lines = historyLines(list, {"S253", "U", "", false}, protection());
    ASSERT_EQ(lines.size(), 254);
    EXPECT_EQ(lines[253], "S253;U;");
}

TEST_F(History, FirstLoginCreatesFolderAndPrivateFile)
{
    QList<HistoryEntry> list = loadHistory(path(), protection());
    ASSERT_TRUE(list.isEmpty());

    const HistoryWriteResult result = rewriteHistory(list, {"orcl", "scott", "Tiger", true}, path(), protection());
    ASSERT_TRUE(result.ok) << result.error.toStdString();

    const QByteArray bytes = fileBytes(path());
    ASSERT_TRUE(bytes.startsWith("ORCL;SCOTT;"));
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count('\n'), 1);
    EXPECT_EQ(bytes.count('\r'), 1);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(dir_.file("data/Sirol")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const QList<HistoryEntry> expected{{"ORCL", "SCOTT", "Tiger"}};
    EXPECT_EQ(loadHistory(path(), protection()), expected);
}

TEST_F(History, RewriteMakesAnOpenFilePrivate)
{
    writeBytes(path(), "ORCL;SCOTT;\r\n");
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                  | QFile::ReadOther));
    QList<HistoryEntry> list = loadHistory(path(), protection());
    ASSERT_TRUE(rewriteHistory(list, {"ORCL", "SCOTT", "Tiger", true}, path(), protection()).ok);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(History, PasswordsNeverAppearInClear)
{
    const QString passwords[] = {"Tiger", QString("비밀번호"), "SuperSecretPassword123456"};
    for (const QString& password : passwords) {
        QList<HistoryEntry> list = loadHistory(path(), protection());
        ASSERT_TRUE(rewriteHistory(list, {"S" + password.left(2), "U", password, true}, path(), protection()).ok);
    }
    QList<HistoryEntry> list = loadHistory(path(), protection());
    ASSERT_EQ(list.size(), 3);
    ASSERT_TRUE(rewriteHistory(list, {"LAST", "U", "x", true}, path(), protection()).ok);
    ASSERT_EQ(loadHistory(path(), protection()).size(), 4);

    const QByteArray bytes = fileBytes(path());
    for (const QString& password : passwords) {
        EXPECT_FALSE(bytes.contains(password.toUtf8())) << password.toStdString();
        EXPECT_FALSE(bytes.contains(password.toUpper().toUtf8())) << password.toStdString();
        EXPECT_FALSE(bytes.contains(MencHex::scramble(password).toUtf8())) << password.toStdString();
        EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char*>(password.utf16()),
                                               password.size() * 2)));
    }
}

TEST_F(History, SecondLoginInOneShowingDropsTheFirstNewLine)
{
    writeBytes(path(), "ORCL;SCOTT;\r\n");
    QList<HistoryEntry> list = loadHistory(path(), protection());
    ASSERT_TRUE(rewriteHistory(list, {"TYPO", "SCOTT", "x", false}, path(), protection()).ok);
    ASSERT_TRUE(rewriteHistory(list, {"TEST", "SCOTT", "x", false}, path(), protection()).ok);
    EXPECT_EQ(fileBytes(path()), QByteArray("ORCL;SCOTT;\r\nTEST;SCOTT;\r\n"));
}

TEST_F(History, LinesAfterOneNotUnderstoodAreListedNoMoreButKept)
{
    const struct {
        const char* file;
        const char* rewritten;
    } cases[] = {
        {"B;U;\r\nA;U;\r\nnot an entry\r\nC;U;\r\n", "A;U;\r\nB;U;\r\nD;U;\r\nnot an entry\r\nC;U;\r\n"},
        {"B;U;\r\n\r\nC;U;\r\n", "B;U;\r\nD;U;\r\n\r\nC;U;\r\n"},
        {"one;field\nC;U;\n", "D;U;\r\none;field\r\nC;U;\r\n"},
    };
    for (const auto& c : cases) {
        writeBytes(path(), c.file);
        QList<HistoryEntry> list = loadHistory(path(), protection());
        ASSERT_TRUE(rewriteHistory(list, {"D", "U", "", false}, path(), protection()).ok);
        EXPECT_EQ(fileBytes(path()), QByteArray(c.rewritten)) << c.file;
        EXPECT_EQ(loadHistory(path(), protection()).size(), list.size() + 1) << c.file;
    }
}

TEST_F(History, LoginWhoseNamesALineCannotHoldIsNotRecorded)
{
    writeBytes(path(), "ORCL;SCOTT;\r\n");
    const HistoryLogin logins[] = {
        {"a;b", "SCOTT", "pw", true}, {"ORCL", "sc;ott", "pw", true},
        {"OR\nCL", "SCOTT", "pw", true}, {"ORCL", "SCO\rTT", "pw", true},
    };
    for (const HistoryLogin& login : logins) {
        QList<HistoryEntry> list = loadHistory(path(), protection());
        const HistoryWriteResult result = rewriteHistory(list, login, path(), protection());
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(list, (QList<HistoryEntry>{{"ORCL", "SCOTT", ""}}));
        EXPECT_EQ(fileBytes(path()), QByteArray("ORCL;SCOTT;\r\n"));
    }
}

TEST_F(History, HistoryThatIsNotAFileReadsEmptyWithoutWaiting)
{
    QDir().mkpath(QFileInfo(path()).absolutePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    EXPECT_TRUE(loadHistory(path(), protection()).isEmpty());
}

TEST_F(History, WriteFailureIsReportedNotThrown)
{
    writeBytes(path("blocker"), "a file where a folder should be");
    QList<HistoryEntry> list{{"ORCL", "SCOTT", "Tiger"}};
    const QString cases[] = {path("blocker/history.dat"), path("blocker/deeper/history.dat")};
    for (const QString& target : cases) {
        HistoryWriteResult result;
        EXPECT_NO_THROW(result = rewriteHistory(list, {"TEST", "U", "", false}, target, protection()));
        EXPECT_FALSE(result.ok) << target.toStdString();
        EXPECT_FALSE(result.error.isEmpty());
    }
}

TEST(HistoryFile, LivesInTheUserDataFolder)
{
    EXPECT_EQ(historyFilePath(),
              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/history.dat");
}

}  // namespace
}  // namespace sirol
