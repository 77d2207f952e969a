#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/protect.h"
#include "support/temp_dir.h"

namespace sirol {
namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ASSERT_TRUE(file.setPermissions(permissions));
}

class DataProtectionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root_.isValid()); }
    QString folder(const QString& name) const { return root_.file(name); }

    test::TempFolder root_;
};

TEST_F(DataProtectionTest, RoundTripsAnyBytes)
{
    const DataProtection protection(folder("config/Sirol"));
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("a"),
        QByteArray("twenty bytes exactly"),
        QByteArray("\x00\x01\xff\r\n;", 6),
        QByteArray(5000, 'x'),
    };
    for (const QByteArray& plain : cases) {
        const auto sealed = protection.protect(plain);
        ASSERT_TRUE(sealed.has_value()) << plain.size();
        EXPECT_EQ(sealed->size(), 24 + 16 + plain.size());
        EXPECT_EQ(protection.unprotect(*sealed), plain);
    }
}

TEST_F(DataProtectionTest, EachValueGetsItsOwnNonce)
{
    const DataProtection protection(folder("cfg"));
    const auto first = protection.protect("same text");
    const auto second = protection.protect("same text");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_FALSE(first->contains("same text"));
}

TEST_F(DataProtectionTest, FirstUseMakesAPrivateKeyThatLasts)
{
    const QString dir = folder("config/Sirol");
    const DataProtection protection(dir);
    EXPECT_FALSE(QFileInfo::exists(protection.keyFilePath()));

    const auto sealed = protection.protect("secret");
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(QFileInfo(protection.keyFilePath()).size(), 32);
    EXPECT_EQ(modeOf(protection.keyFilePath()), mode_t(0600));
    EXPECT_EQ(modeOf(dir), mode_t(0700));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"protection.key"});

    const QByteArray key = [&] {
        QFile f(protection.keyFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(DataProtection(dir).protect("again").has_value());
    QFile again(protection.keyFilePath());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), key);
    EXPECT_EQ(DataProtection(dir).unprotect(*sealed), QByteArray("secret"));
}

TEST_F(DataProtectionTest, ExistingFolderIsMadePrivate)
{
    const QString dir = folder("shared");
    ASSERT_TRUE(QDir().mkpath(dir));
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    ASSERT_TRUE(DataProtection(dir).protect("x").has_value());
    EXPECT_EQ(modeOf(dir), mode_t(0700));
}

TEST_F(DataProtectionTest, OpeningWithoutAKeyCreatesNone)
{
    const DataProtection sealer(folder("a"));
    const auto sealed = sealer.protect("secret");
    ASSERT_TRUE(sealed.has_value());

    const DataProtection other(folder("b"));
    EXPECT_EQ(other.unprotect(*sealed), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(other.keyFilePath()));
}

TEST_F(DataProtectionTest, AnotherKeyOpensNothing)
{
    const DataProtection mine(folder("mine"));
    const DataProtection theirs(folder("theirs"));
    const auto sealed = theirs.protect("their secret");
    ASSERT_TRUE(sealed.has_value());
    ASSERT_TRUE(mine.protect("make my key").has_value());
    EXPECT_EQ(mine.unprotect(*sealed), std::nullopt);
}

TEST_F(DataProtectionTest, TamperedValuesDoNotOpen)
{
    const DataProtection protection(folder("cfg"));
    const auto sealed = protection.protect("secret value");
    ASSERT_TRUE(sealed.has_value());

    struct Tamper {
        const char* label;
        QByteArray value;
    };
    auto flipped = [&](qsizetype at) {
        QByteArray copy = *sealed;
        copy[at] = char(copy[at] ^ 0x01);
        return copy;
    };
    const Tamper cases[] = {
        {"nonce byte", flipped(0)},
        {"tag byte", flipped(24)},
        {"ciphertext byte", flipped(sealed->size() - 1)},
        {"cut short", sealed->left(sealed->size() - 1)},
        {"one byte more", *sealed + 'x'},
        {"shorter than nonce and tag", sealed->left(39)},
        {"empty", QByteArray()},
    };
    for (const Tamper& c : cases)
        EXPECT_EQ(protection.unprotect(c.value), std::nullopt) << c.label;
}

TEST_F(DataProtectionTest, RefusesAKeyFileOfTheWrongSize)
{
    for (const int size : {0, 31, 33, 64}) {
        const QString dir = folder(QString("size%1").arg(size));
        ASSERT_TRUE(QDir().mkpath(dir));
        const DataProtection protection(dir);
        const QByteArray bad(size, 'k');
        writeFile(protection.keyFilePath(), bad, QFile::ReadOwner | QFile::WriteOwner);

        EXPECT_EQ(protection.protect("x"), std::nullopt) << size;
        QFile file(protection.keyFilePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bad) << "the key file must be left as it was";
    }
}

TEST_F(DataProtectionTest, RefusesAKeyFileOthersCanRead)
{
    const DataProtection protection(folder("cfg"));
    const auto sealed = protection.protect("secret");
    ASSERT_TRUE(sealed.has_value());

    ASSERT_TRUE(QFile::setPermissions(protection.keyFilePath(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_EQ(protection.unprotect(*sealed), std::nullopt);
    EXPECT_EQ(protection.protect("x"), std::nullopt);
}

TEST_F(DataProtectionTest, RefusesAKeyThatIsASymbolicLink)
{
    const DataProtection real(folder("real"));
    const auto sealed = real.protect("secret");
    ASSERT_TRUE(sealed.has_value());

    const QString dir = folder("linked");
    ASSERT_TRUE(QDir().mkpath(dir));
    const DataProtection linked(dir);
    ASSERT_TRUE(QFile::link(real.keyFilePath(), linked.keyFilePath()));
    EXPECT_EQ(linked.unprotect(*sealed), std::nullopt);
}

}  // namespace
}  // namespace sirol
