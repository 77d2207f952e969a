#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include "common/services.h"
#include "support/doubles.h"

namespace sirol {
namespace {

TEST(ToQtFilter, ConvertsDescriptionPatternPairs)
{
    const std::pair<const char*, const char*> cases[] = {
        {"SQL File (*.sql)|*.sql|모든파일(*.*)|*.*", "SQL File (*.sql);;모든파일(*)"},
        {"Text (*.txt)|*.txt|All (*.*)|*.*", "Text (*.txt);;All (*)"},
        {"All Files (*.*)|*.*", "All Files (*)"},
        {"Text|*.txt", "Text (*.txt)"},
        {"Sam File (*.txt)|*.txt;*.dat", "Sam File (*.txt) (*.txt *.dat)"},
        {"Data (*.dat *.txt)|*.txt;*.dat", "Data (*.dat *.txt)"},
        {"Data (*.txt;*.dat)|*.txt;*.dat", "Data (*.txt;*.dat) (*.txt *.dat)"},
        {"|*.log", "*.log"},
        {"Logs (*.log)", "Logs (*.log)"},
        {"", ""},
    };
    for (const auto& [vb, qt] : cases)
        EXPECT_EQ(toQtFilter(QString::fromUtf8(vb)), QString::fromUtf8(qt)) << vb;
}

// Runs f on the modal dialog once it is up.
template <class Dialog, class F>
void whenShown(F f)
{
    QTimer::singleShot(0, [f] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        f(dialog);
    });
}

TEST(MessageService, ShowHasTheTitleOkOnlyAndNoIcon)
{
    whenShown<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Sirol"));
        EXPECT_EQ(box->text(), QStringLiteral("<b>ORA-00942</b>"));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        box->button(QMessageBox::Ok)->click();
    });
    messages().show(nullptr, QStringLiteral("<b>ORA-00942</b>"));
}

TEST(MessageService, AskIsOkCancelWithInformationIconAndOnlyOkIsYes)
{
    const std::pair<QMessageBox::StandardButton, bool> cases[] = {{QMessageBox::Ok, true}, {QMessageBox::Cancel, false}};
    for (const auto& [button, expected] : cases) {
        const QMessageBox::StandardButton pressed = button;
        whenShown<QMessageBox>([pressed](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), QStringLiteral("SIROL"));
            EXPECT_EQ(box->icon(), QMessageBox::Information);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
            box->button(pressed)->click();
        });
        EXPECT_EQ(messages().ask(nullptr, QStringLiteral("Commit?"), QStringLiteral("SIROL")), expected);
    }
}

TEST(MessageService, DoublesReplaceTheBoxesAndNullRestoresThem)
{
    MessageService* real = &messages();
    {
        test::ScopedMessages scripted;
        scripted->answers = {false};
        EXPECT_NE(&messages(), real);
        messages().show(nullptr, QStringLiteral("done"));
        EXPECT_FALSE(messages().ask(nullptr, QStringLiteral("sure?")));
        ASSERT_EQ(scripted->shown.size(), 2u);
        EXPECT_EQ(scripted->shown[0].title, QStringLiteral("Sirol"));
        EXPECT_TRUE(scripted->shown[1].question);
        EXPECT_EQ(scripted->texts(), (QStringList{"done", "sure?"}));
    }
    EXPECT_EQ(dynamic_cast<test::ScriptedMessages*>(&messages()), nullptr);
}

TEST(FileChooser, DialogGetsTheConvertedFilterAndCancelGivesNothing)
{
    whenShown<QFileDialog>([](QFileDialog* dialog) {
        EXPECT_EQ(dialog->nameFilters(), (QStringList{"SQL File (*.sql)", "All (*)"}));
        dialog->reject();
    });
    EXPECT_FALSE(fileChooser().openFile(nullptr, QStringLiteral("SQL File (*.sql)|*.sql|All (*.*)|*.*"), QString()));
}

TEST(FileChooser, SaveAsksBeforeReplacingAndOffersThePreset)
{
    QString preset;
    bool confirms = false, saving = false;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        saving = dialog->acceptMode() == QFileDialog::AcceptSave;
        preset = dialog->selectedFiles().value(0);
        dialog->reject();
    });
    EXPECT_FALSE(fileChooser().saveFile(nullptr, QStringLiteral("SQL File (*.sql)|*.sql"), QStringLiteral("SQL 3")));
    EXPECT_TRUE(confirms);
    EXPECT_TRUE(saving);
    EXPECT_TRUE(preset.endsWith(QStringLiteral("SQL 3"))) << preset.toStdString();
}

TEST(FileChooser, FakeAnswersFromItsQueue)
{
    test::ScopedFileChooser chooser;
    chooser->answers = {QStringLiteral("/tmp/a.sql"), std::nullopt};
    EXPECT_EQ(fileChooser().saveFile(nullptr, QStringLiteral("f"), QStringLiteral("p")), QStringLiteral("/tmp/a.sql"));
    EXPECT_FALSE(fileChooser().openFile(nullptr, QStringLiteral("g"), QString()));
    ASSERT_EQ(chooser->calls.size(), 2u);
    EXPECT_TRUE(chooser->calls[0].save);
    EXPECT_EQ(chooser->calls[1].filter, QStringLiteral("g"));
}

TEST(WaitCursor, ShowsTheHourglassForItsLifetime)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        WaitCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            WaitCursor inner;
        }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace sirol
