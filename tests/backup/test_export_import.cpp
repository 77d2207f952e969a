// End to end through the windows: export a schema with the backup window,
// drop a table in the SQL tool, import it back with the recovery window.

#include <QCheckBox>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>

#include "backup/frmbackup.h"
#include "backup/frmrecovery.h"
#include "backup/utility_runner.h"
#include "backup_fixture.h"
#include "common/text_file.h"
#include "sqltool/frmplan.h"
#include "sqltool/result_grid.h"

namespace sirol::test {
namespace {

using ExportImportWindows = BackupWindowTest;

TEST_F(ExportImportWindows, ExportDropInTheSqlToolImportBack)
{
    backup::useDemoUtilities(QStringLiteral(SIROL_PROGRAM_DIR), instance());
    const QString dump = folder_.file("scott.dmp");
    const QString keptLog = folder_.file("exp.log");

    openSession(shell::Tool::Backup);
    auto* b = open<backup::frmbackup>();
    clickItem(b->lst_owner, "SCOTT");
    click(b->op_exp_log);
    files_->answers = {dump, keptLog};
    click(b->cmd_exp_file);
    click(b->cmd_op_exp_log);
    click(b->cmd_start);
    const QString shown = b->txt_log->toPlainText();
    EXPECT_TRUE(shown.startsWith("EXP USERID=SCOTT/****@DEMO FILE='" + dump + "'\n")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("tiger"));
    EXPECT_TRUE(shown.contains(
        "\n       OWNER=(SCOTT) COMPRESS=Y GRANTS=Y INDEXES=Y DIRECT=N TRIGGERS=Y CONSTRAINTS=Y\n"
        "       ROWS=Y CONSISTENT=N LOG='" + keptLog + "'\n\nExport: Release "))
        << shown.toStdString();
    EXPECT_TRUE(QRegularExpression(". . exporting table +EMP +14 rows exported").match(shown).hasMatch());
    EXPECT_TRUE(shown.contains("Export terminated successfully without warnings.\n\n수행시간 ")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("초 걸렸습니다."));
    EXPECT_TRUE(readTextLines(keptLog).contains("Export terminated successfully without warnings."));

    // Drop EMP in the SQL tool, typed and run with F5.
    openSession(shell::Tool::Plan);
    auto* plan = open<sqltool::frmplan>();
    auto* editor = plan->findChild<QPlainTextEdit*>(QStringLiteral("richtxt_0"));
    editor->setFocus();
    QTest::keyClicks(editor, "drop table emp");
    QTest::keyClick(editor, Qt::Key_F5);
    EXPECT_EQ(messages_->texts(), QStringList{"SQL구문 처리가되었습니다."});
    messages_->shown.clear();

    openSession(shell::Tool::Recovery);
    auto* r = open<backup::frmrecovery>();
    files_->answers = {dump};
    click(r->cmd_exp_file);
    click(r->cmd_start);
    const QString imported = r->txt_log->toPlainText();
    EXPECT_TRUE(imported.startsWith("IMP USERID=SCOTT/****@DEMO FILE='" + dump + "'\n")) << imported.toStdString();
    EXPECT_TRUE(QRegularExpression(". . importing table +\"EMP\" +14 rows imported").match(imported).hasMatch())
        << imported.toStdString();
    for (const char* skipped : {"BONUS", "DEPT", "SALGRADE"})
        EXPECT_TRUE(imported.contains(QStringLiteral("IMP-00015: following statement failed because the object already "
                                                     "exists:\n \"CREATE TABLE \"%1\"").arg(skipped)))
            << skipped;
    EXPECT_TRUE(imported.endsWith("Import terminated successfully with warnings.")) << "no elapsed line after an import";
    EXPECT_TRUE(messages_->texts().isEmpty()) << messages_->texts().join('\n').toStdString();

    auto count = [&](const QString& sql) {
        editor->selectAll();
        QTest::keyClicks(editor, sql);
        QTest::keyClick(editor, Qt::Key_F5);
        QStringList out;
        for (int row = 1; row < plan->grid(0).rows(); ++row) out << plan->grid(0).text(row, 1);
        return out;
    };
    EXPECT_EQ(count("select count(*) from emp"), QStringList{"14"});
    EXPECT_EQ(count("select index_name from all_indexes where owner = 'SCOTT' and table_name = 'EMP' order by 1"),
              QStringList({"EMP_DEPTNO_IX", "PK_EMP"}));
}

TEST_F(ExportImportWindows, AFailedRunShowsItsStatusAndNoElapsedLine)
{
    backup::useDemoUtilities(QStringLiteral(SIROL_PROGRAM_DIR), instance());
    openSession(shell::Tool::Backup);
    auto* b = open<backup::frmbackup>();
    // The export utility refuses another user's schema for a user without DBA rights.
    clickItem(b->lst_owner, "HR");
    files_->answers = {folder_.file("hr.dmp")};
    click(b->cmd_exp_file);
    click(b->cmd_start);
    const QString shown = b->txt_log->toPlainText();
    EXPECT_TRUE(shown.contains("EXP-00032: Non-DBAs may not export other users\nEXP-00000: Export terminated unsuccessfully\n"
                               "exp ended with status 1"))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains("수행시간"));
    EXPECT_FALSE(QFileInfo::exists(folder_.file("hr.dmp")));

    // A missing program is reported in the box and in a message.
    backup::useDemoUtilities(folder_.path(), instance());
    click(b->cmd_start);
    EXPECT_TRUE(b->txt_log->toPlainText().contains("could not start exp: sirol-exp was not found"));
    ASSERT_EQ(messages_->texts().size(), 1);
    EXPECT_TRUE(messages_->texts().front().startsWith("could not start exp: "));
}

}  // namespace
}  // namespace sirol::test
