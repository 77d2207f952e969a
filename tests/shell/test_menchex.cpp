#include <gtest/gtest.h>

#include <QRegularExpression>

#include "shell/login/menchex.h"
#include "support/temp_dir.h"

namespace sirol {
namespace {

QString text(const char16_t* units)
{
    return QString::fromUtf16(units);
}

TEST(MencHex, WritesEachByteAsTwoSymbols)
{
    struct Case {
        QString input;
        QString expected;
    };
    const Case cases[] = {
        {"", ""},
        {"A", text(u"\uAC7D\uAC41")},
        {"Az", text(u"\uAC7D\uAC41\uAC7D\uAC7A")},
        // "가" is EA B0 80 in UTF-8.
        {text(u"\uAC00"), text(u"\uAC7D\uACEA\uAC7D\uACB0\uAC7D\uAC80")},
        {QString(QChar(0)), text(u"\uAC7D\uAC00")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MencHex::scramble(c.input), c.expected) << c.input.toStdString();
}

TEST(MencHex, BreaksTheLineAfterEveryTwentyBytes)
{
    struct Case {
        int length;
        qsizetype scrambledLength;
        QList<qsizetype> lineBreaks;
    };
    const Case cases[] = {
        {1, 2, {}},
        {19, 38, {}},
        {20, 42, {40}},
        {21, 44, {40}},
        {40, 84, {40, 82}},
        {41, 86, {40, 82}},
    };
    for (const Case& c : cases) {
        const QString scrambled = MencHex::scramble(QString(c.length, u'p'));
        EXPECT_EQ(scrambled.size(), c.scrambledLength) << c.length;
        QList<qsizetype> breaks;
        for (qsizetype at = scrambled.indexOf("\r\n"); at >= 0; at = scrambled.indexOf("\r\n", at + 2))
            breaks.append(at);
        EXPECT_EQ(breaks, c.lineBreaks) << c.length;
        EXPECT_EQ(MencHex::unscramble(scrambled), QString(c.length, u'p')) << c.length;
    }
}

TEST(MencHex, RoundTripsEveryKindOfText)
{
    const QString cases[] = {
        "",
        "a",
        "PassWord",
        "12345678901234567890",
        "123456789012345678901",
        "a;b,c d\te",
        text(u"비밀번호"),
        text(u"Pässwörd-ß"),
        text(u"\U0001F511key"),
        QString(QChar(0xD800)) + "x",             // unpaired high surrogate
        "x" + QString(QChar(0xDC00)),             // unpaired low surrogate
        QString(QChar(0xDC00)) + QChar(0xD800),   // reversed pair
        QString(QChar(0)) + QChar(0xFFFF) + QChar(0xFEFF),
        text(u"비밀번호비밀번호비밀번호비밀번호비밀번호비밀번호"),
    };
    for (const QString& c : cases)
        EXPECT_EQ(MencHex::unscramble(MencHex::scramble(c)), c) << c.toStdString();
}

TEST(MencHex, UnscrambleDropsWhatDoesNotDecode)
{
    struct Case {
        const char* label;
        QString scrambled;
        QString expected;
    };
    const Case cases[] = {
        {"one symbol only", text(u"\uAC7D"), ""},
        {"odd length rounds to even pairs", text(u"\uAC7D\uAC41\uAC7D"), QString("A") + QChar(0)},
        {"five symbols give two pairs", text(u"\uAC7D\uAC41\uAC7D\uAC42\uAC7D"), "AB"},
        {"symbols not in the table", "xyzw", ""},
        {"code out of range", text(u"\uAC00\uAC00\uAC7D\uAC41"), "A"},
        {"line break pairs", text(u"\r\n\uAC7D\uAC41\r\n"), "A"},
        {"byte that starts no character", text(u"\uAC7D\uACEA\uAC7D\uAC41"), "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MencHex::unscramble(c.scrambled), c.expected) << c.label;
}

class SavedPassword : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    DataProtection protection() const { return DataProtection(dir_.file("user")); }
    DataProtection otherUser() const { return DataProtection(dir_.file("other")); }

    test::TempFolder dir_;
};

TEST_F(SavedPassword, EmptyPasswordIsStoredAsEmptyText)
{
    EXPECT_EQ(encode_saved_password("", protection()), QString(""));
    EXPECT_EQ(decode_saved_password("", protection()), std::nullopt);
}

TEST_F(SavedPassword, RoundTripsKeepingTheCaseAsTyped)
{
    const QString cases[] = {
        "t",
        "Tiger",
        "TIGER",
        "12345678901234567890",
        "123456789012345678901",
        text(u"비밀번호Secret"),
        text(u"\U0001F511;key"),
    };
    const QRegularExpression base64("^[A-Za-z0-9+/]+={0,2}$");
    for (const QString& password : cases) {
        const QString stored = encode_saved_password(password, protection());
        EXPECT_TRUE(base64.match(stored).hasMatch()) << stored.toStdString();
        EXPECT_EQ(stored.size() % 4, 0);
        EXPECT_FALSE(stored.contains(u';') || stored.contains(u'\r') || stored.contains(u'\n'));
        EXPECT_EQ(decode_saved_password(stored, protection()), password);
    }
}

TEST_F(SavedPassword, StoringTwiceGivesDifferentTexts)
{
    EXPECT_NE(encode_saved_password("Tiger", protection()), encode_saved_password("Tiger", protection()));
}

TEST_F(SavedPassword, UndecodableValuesGiveNoPassword)
{
    const QString stored = encode_saved_password("Tiger", protection());
    ASSERT_FALSE(stored.isEmpty());

    QString tampered = stored;
    tampered[10] = tampered[10] == u'A' ? u'B' : u'A';

    struct Case {
        const char* label;
        QString stored;
    };
    const Case cases[] = {
        {"not Base64", "not base64!"},
        {"tampered", tampered},
        {"cut short", stored.left(stored.size() - 4)},
        {"Base64 of plain bytes", QString::fromLatin1(QByteArray(60, 'x').toBase64())},
        {"non-ASCII", text(u"비밀번호")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_saved_password(c.stored, protection()), std::nullopt) << c.label;
}

TEST_F(SavedPassword, AnotherUsersValueGivesNoPassword)
{
    const QString theirs = encode_saved_password("Tiger", otherUser());
    ASSERT_FALSE(theirs.isEmpty());
    ASSERT_FALSE(encode_saved_password("mine", protection()).isEmpty());
    EXPECT_EQ(decode_saved_password(theirs, protection()), std::nullopt);
}

TEST_F(SavedPassword, NothingIsStoredWithoutProtection)
{
    test::TempFolder blocked;
    ASSERT_TRUE(blocked.isValid());
    // A key folder that cannot be made: its parent is a file.
    QFile file(blocked.file("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(encode_saved_password("Tiger", DataProtection(blocked.file("file/keys"))), QString(""));
}

}  // namespace
}  // namespace sirol
