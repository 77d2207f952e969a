#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "common/numeric_filter.h"

namespace sirol {
namespace {

struct KeyCase {
    int key;
    const char* text;
    KeyAction expected;
};

TEST(NumericFilter, KeyTable)
{
    const KeyCase cases[] = {
        {Qt::Key_0, "0", KeyAction::Accept},        {Qt::Key_5, "5", KeyAction::Accept},
        {Qt::Key_9, "9", KeyAction::Accept},        {Qt::Key_A, "a", KeyAction::Discard},
        {Qt::Key_Space, " ", KeyAction::Discard},   {Qt::Key_Minus, "-", KeyAction::Discard},
        {Qt::Key_Period, ".", KeyAction::Discard},  {Qt::Key_Backspace, "\b", KeyAction::Discard},
        {Qt::Key_Backspace, "", KeyAction::Discard}, {Qt::Key_unknown, "한", KeyAction::Discard},
        {Qt::Key_unknown, "１", KeyAction::Discard}, {Qt::Key_unknown, "٣", KeyAction::Discard},
        {Qt::Key_unknown, "12", KeyAction::Discard}, {Qt::Key_Left, "", KeyAction::Pass},
        {Qt::Key_End, "", KeyAction::Pass},         {Qt::Key_Tab, "\t", KeyAction::Pass},
        {Qt::Key_Return, "\r", KeyAction::Pass},    {Qt::Key_Enter, "\r", KeyAction::Pass},
        {Qt::Key_Escape, "\x1b", KeyAction::Pass},  {Qt::Key_Delete, "\x7f", KeyAction::Pass},
        {Qt::Key_A, "\x01", KeyAction::Pass},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numericKeyAction(c.key, QString::fromUtf8(c.text)), c.expected) << c.key << " " << c.text;
}

TEST(NumericFilter, DigitTexts)
{
    EXPECT_TRUE(isDigitKey(QStringLiteral("7")));
    EXPECT_FALSE(isDigitKey(QStringLiteral("77")));
    EXPECT_FALSE(isDigitKey(QString()));
    EXPECT_TRUE(isDigitText(QStringLiteral("0123456789")));
    EXPECT_TRUE(isDigitText(QString()));
    EXPECT_FALSE(isDigitText(QStringLiteral("12 3")));
    EXPECT_FALSE(isDigitText(QString::fromUtf8("１２")));
}

TEST(NumericFilter, LineEditTakesOnlyTypedDigitsAndKeepsBackspaceOut)
{
    QLineEdit edit;
    installNumericFilter(&edit);
    QTest::keyClicks(&edit, QStringLiteral("1a2 3-4.5"));
    EXPECT_EQ(edit.text(), QStringLiteral("12345"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("12345"));
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Right);
    QTest::keyClicks(&edit, QStringLiteral("9"));
    EXPECT_EQ(edit.text(), QStringLiteral("192345"));
}

TEST(NumericFilter, PastesWithAnythingButDigitsAreRefused)
{
    QLineEdit edit;
    installNumericFilter(&edit);
    QClipboard* clipboard = QGuiApplication::clipboard();

    clipboard->setText(QStringLiteral("12x"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    edit.paste();  // the context menu's way
    EXPECT_EQ(edit.text(), QString());

    clipboard->setText(QStringLiteral("56"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("56"));
}

TEST(NumericFilter, WorksOnOtherTextWidgets)
{
    QPlainTextEdit box;
    installNumericFilter(&box);
    QTest::keyClicks(&box, QStringLiteral("a1b2"));
    EXPECT_EQ(box.toPlainText(), QStringLiteral("12"));
    EXPECT_FALSE(box.testAttribute(Qt::WA_InputMethodEnabled));
}

}  // namespace
}  // namespace sirol
