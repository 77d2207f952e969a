#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "platform/settings.h"
#include "support/doubles.h"
#include "support/temp_dir.h"

namespace sirol {
namespace {

struct Entry {
    const char* section;
    const char* key;
    const char* value;
};

// The file is replaced whole on every write, so its inode tells a write.
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
}

const Entry kEntries[] = {
    {"Settings", "MainLeft", "1200"},
    {"Settings", "mainleft", "lower"},
    {"frmLogin", "pw", "q83v+A/b=="},
    {"General", "key", "in General"},
    {"", "key", "no section"},
    {"a/b", "c", "slash in section"},
    {"a", "b/c", "slash in key"},
    {"back\\slash", "k\\ey", "backslashes"},
    {"%2F", "%", "percent"},
    {"섹션", "키", "값"},
    {"Settings", "list", "a, b,c"},
    {"Settings", "at", "@Invalid()"},
    {"Settings", "spaces", "  padded  "},
    {"Settings", "empty", ""},
    {"Settings", "lines", "one\ntwo"},
};

TEST(IniSettings, EveryEntryRoundTripsThroughTheFile)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("sirol.ini"));
    {
        auto store = makeIniSettings(path);
        for (const auto& e : kEntries)
            store->save(QString::fromUtf8(e.section), QString::fromUtf8(e.key), QString::fromUtf8(e.value));
    }
    auto store = makeIniSettings(path);
    for (const auto& e : kEntries)
        EXPECT_EQ(store->read(QString::fromUtf8(e.section), QString::fromUtf8(e.key)), QString::fromUtf8(e.value))
            << e.section << " / " << e.key;
}

TEST(IniSettings, SeveralKeysAreSavedTogetherAndUnchangedOnesLeaveTheFileAlone)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("sirol.ini"));
    auto inode = [&path] { return inodeOf(path); };
    auto store = makeIniSettings(path);
    store->save(QStringLiteral("Settings"), QStringLiteral("MainTop"), QStringLiteral("600"));
    store->saveAll(QStringLiteral("Settings"), {{QStringLiteral("MainLeft"), QStringLiteral("1200")},
                                                {QStringLiteral("MainTop"), QStringLiteral("700")},
                                                {QStringLiteral("a/b"), QStringLiteral("slash")}});
    const auto reread = makeIniSettings(path);
    EXPECT_EQ(reread->read(QStringLiteral("Settings"), QStringLiteral("MainLeft")), QStringLiteral("1200"));
    EXPECT_EQ(reread->read(QStringLiteral("Settings"), QStringLiteral("MainTop")), QStringLiteral("700"));
    EXPECT_EQ(reread->read(QStringLiteral("Settings"), QStringLiteral("a/b")), QStringLiteral("slash"));
    const ino_t written = inode();
    store->saveAll(QStringLiteral("Settings"), {{QStringLiteral("MainLeft"), QStringLiteral("1200")},
                                                {QStringLiteral("MainTop"), QStringLiteral("700")}});
    EXPECT_EQ(inode(), written);
}

TEST(IniSettings, FileIsOwnerOnlyFromTheStart)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("new/Sirol.ini"));
    const auto store = makeIniSettings(path);
    // Created before anything is written, so a sealed value is never exposed.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, QFileDevice::Permissions());
    store->save(QStringLiteral("frmLogin"), QStringLiteral("pw"), QStringLiteral("sealed"));
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_EQ(makeIniSettings(path)->read(QStringLiteral("frmLogin"), QStringLiteral("pw")), QStringLiteral("sealed"));
}

TEST(IniSettings, AbsentKeysReadEmpty)
{
    test::TempFolder dir;
    auto store = makeIniSettings(dir.file(QStringLiteral("sirol.ini")));
    store->save(QStringLiteral("Settings"), QStringLiteral("MainTop"), QStringLiteral("10"));
    EXPECT_EQ(store->read(QStringLiteral("Settings"), QStringLiteral("MainLeft")), QString());
    EXPECT_EQ(store->read(QStringLiteral("frmindex"), QStringLiteral("MainTop")), QString());
    EXPECT_TRUE(store->read(QStringLiteral("Settings"), QStringLiteral("maintop")).isEmpty());
}

TEST(IniSettings, SectionsAreIniGroupsWithPlainValues)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("sirol.ini"));
    auto store = makeIniSettings(path);
    store->save(QStringLiteral("Settings"), QStringLiteral("MainLeft"), QStringLiteral("1200"));
    store->save(QStringLiteral("frmmonitor_op"), QStringLiteral("beep"), QStringLiteral("True"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[Settings]\nMainLeft=1200\n")) << text.constData();
    EXPECT_TRUE(text.contains("[frmmonitor_op]\nbeep=True\n")) << text.constData();
}

TEST(Settings, DefaultStoreIsSirolIniAndDoublesReplaceIt)
{
    test::TempFolder dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    setSettingsStore(nullptr);
    settings().save(QStringLiteral("Settings"), QStringLiteral("MainWidth"), QStringLiteral("9000"));
    EXPECT_EQ(makeIniSettings(dir.file(QStringLiteral("Sirol/Sirol.ini")))
                  ->read(QStringLiteral("Settings"), QStringLiteral("MainWidth")),
              QStringLiteral("9000"));
    {
        test::ScopedSettings memory;
        settings().save(QStringLiteral("frmindex"), QStringLiteral("account_status"), QStringLiteral("1"));
        EXPECT_EQ(memory->read(QStringLiteral("frmindex"), QStringLiteral("account_status")), QStringLiteral("1"));
        EXPECT_EQ(settings().read(QStringLiteral("Settings"), QStringLiteral("MainWidth")), QString());
    }
    EXPECT_EQ(settings().read(QStringLiteral("Settings"), QStringLiteral("MainWidth")), QStringLiteral("9000"));
    setSettingsStore(nullptr);
}

}  // namespace
}  // namespace sirol

namespace sirol {
namespace {

// Saving a value the file already holds leaves the file alone (the file is
// replaced whole on every write, so its inode tells); a value that another
// program changed meanwhile is written again.
TEST(IniSettingsFile, SavingTheSameValueLeavesTheFileAloneButNotAnotherProgramsChange)
{
    test::TempFolder dir;
    const QString file = dir.file(QStringLiteral("sirol.ini"));
    auto inode = [&file] { return inodeOf(file); };
    const auto ours = makeIniSettings(file);
    ours->save(QStringLiteral("Settings"), QStringLiteral("MainLeft"), QStringLiteral("1200"));
    const ino_t first = inode();
    ours->save(QStringLiteral("Settings"), QStringLiteral("MainTop"), QStringLiteral("600"));
    const ino_t second = inode();
    EXPECT_NE(second, first);  // a new value is a new file
    ours->save(QStringLiteral("Settings"), QStringLiteral("MainLeft"), QStringLiteral("1200"));
    ours->save(QStringLiteral("Settings"), QStringLiteral("MainTop"), QStringLiteral("600"));
    EXPECT_EQ(inode(), second);

    const auto theirs = makeIniSettings(file);
    theirs->save(QStringLiteral("Settings"), QStringLiteral("MainLeft"), QStringLiteral("300"));
    ours->save(QStringLiteral("Settings"), QStringLiteral("MainLeft"), QStringLiteral("1200"));
    EXPECT_EQ(makeIniSettings(file)->read(QStringLiteral("Settings"), QStringLiteral("MainLeft")), QStringLiteral("1200"));
}

}  // namespace
}  // namespace sirol
