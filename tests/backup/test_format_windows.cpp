// The two table formats through the windows: written from the backup window,
// run or loaded back by the recovery window, driven by clicks.

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>

#include "backup/frmbackup.h"
#include "backup/frmrecovery.h"
#include "backup_fixture.h"
#include "common/text_file.h"

namespace sirol::test {
namespace {

using FormatWindows = BackupWindowTest;

QString scalarOf(db::Connection& conn, const QString& sql)
{
    db::Recordset rs;
    rs.open(sql, conn);
    return rs.value(0).toString();
}

TEST_F(FormatWindows, ScriptWrittenAndRunBack)
{
    openSession(shell::Tool::Backup);
    openSession(shell::Tool::Recovery);
    auto* b = open<backup::frmbackup>();
    click(b->op_choice_sql);
    clickItem(b->lst_sql_table, "EMP");
    click(b->op_sql_schema);
    QTest::keyClicks(b->txt_sql_where, "DEPTNO = 10");
    const QString file = folder_.file("emp.sql");
    files_->answers = {file};
    click(b->cmd_exp_file);
    EXPECT_EQ(files_->calls.back().preset, "SQL");
    click(b->cmd_start);
    EXPECT_TRUE(messages_->texts().isEmpty()) << messages_->texts().join('\n').toStdString();
    const QStringList lines = readTextLines(file);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "INSERT INTO SCOTT.EMP VALUES (7782, 'CLARK', 'MANAGER', 7839, "
                        "TO_DATE('06/09/1981 00:00:00', 'MM/DD/YYYY HH24:MI:SS'), 2450, NULL, 10);");
    EXPECT_EQ(lines[3], "COMMIT;");
    EXPECT_TRUE(b->txt_log->toPlainText().contains("Export Table Name : EMP\n\n\n\nTotal 3 Rows Export.\n\n수행시간 "))
        << b->txt_log->toPlainText().toStdString();

    auto& conn = *shell::state().session(shell::Tool::Recovery).conn;
    conn.execute("DELETE FROM EMP WHERE DEPTNO = 10");
    auto* r = open<backup::frmrecovery>();
    click(r->op_choice_sql);
    files_->answers = {file};
    click(r->cmd_exp_file);
    EXPECT_EQ(files_->calls.back().filter, "SQL File (*.sql)|*.sql|모든파일(*.*)|*.*");
    click(r->cmd_start);
    EXPECT_TRUE(messages_->texts().isEmpty()) << messages_->texts().join('\n').toStdString();
    EXPECT_EQ(scalarOf(conn, "SELECT COUNT(*) FROM EMP WHERE DEPTNO = 10"), "3");
    EXPECT_TRUE(r->txt_log->toPlainText().startsWith("Recovery : Production on "));
    EXPECT_TRUE(r->txt_log->toPlainText().contains("수행시간 "));
}

TEST_F(FormatWindows, SamWrittenAndLoadedBackWithTheFormsDefaults)
{
    login_->txtUser->setText("hr");
    openSession(shell::Tool::Backup, "HR", "hr");
    openSession(shell::Tool::Recovery, "HR", "hr");
    auto* b = open<backup::frmbackup>();
    click(b->op_choice_sam);
    clickItem(b->lst_sql_table, "EMPLOYEES");
    const QString file = folder_.file("employees.txt");
    files_->answers = {file};
    click(b->cmd_exp_file);
    click(b->cmd_start);
    EXPECT_TRUE(messages_->texts().isEmpty()) << messages_->texts().join('\n').toStdString();
    const QStringList lines = readTextLines(file);
    ASSERT_EQ(lines.size(), 600);
    EXPECT_EQ(lines[0], "101;First1;Last1;E101;19910208000000;AC_ACCOUNT;3037.5;;2");
    EXPECT_EQ(b->txt_log->toPlainText().count(" ."), 60);
    EXPECT_TRUE(b->txt_log->toPlainText().contains("Total 600 Rows Export."));

    auto& conn = *shell::state().session(shell::Tool::Recovery).conn;
    conn.execute("DELETE FROM EMPLOYEES");
    auto* r = open<backup::frmrecovery>();
    click(r->op_choice_sam);
    clickItem(r->lst_sql_table, "EMPLOYEES");
    ASSERT_EQ(r->lst_sql_columns->count(), 9);
    files_->answers = {file};
    click(r->cmd_exp_file);
    EXPECT_EQ(files_->calls.back().preset, "import");
    click(r->cmd_start);
    EXPECT_TRUE(messages_->texts().isEmpty()) << messages_->texts().join('\n').toStdString();
    EXPECT_EQ(scalarOf(conn, "SELECT COUNT(*) FROM EMPLOYEES"), "600");
    EXPECT_EQ(scalarOf(conn, "SELECT TO_CHAR(HIRE_DATE, 'YYYY-MM-DD') || ' ' || SALARY FROM EMPLOYEES WHERE EMPLOYEE_ID = 101"),
              "1991-02-08 3037.5");
    EXPECT_TRUE(r->txt_log->toPlainText().contains("수행시간 "));

    // No column ticked: the message, and nothing in the log box.
    for (int i = 0; i < r->lst_sql_columns->count(); ++i) {
        QListWidgetItem* item = r->lst_sql_columns->item(i);
        const QRect box = r->lst_sql_columns->visualItemRect(item);
        QTest::mouseClick(r->lst_sql_columns->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 10, box.center().y()));
    }
    ASSERT_EQ(r->lst_sql_columns->item(0)->checkState(), Qt::Unchecked);
    files_->answers = {file};
    click(r->cmd_exp_file);
    click(r->cmd_start);
    EXPECT_EQ(messages_->texts(), QStringList{" 컬럼명을 하나이상 선택해야합니다."});
    EXPECT_TRUE(r->txt_log->toPlainText().isEmpty());
}

TEST_F(FormatWindows, AFailingWriterShowsTheServersWordsAndWritesNoFile)
{
    openSession(shell::Tool::Backup);
    auto* b = open<backup::frmbackup>();
    click(b->op_choice_sql);
    clickItem(b->lst_sql_table, "EMP");
    QTest::keyClicks(b->txt_sql_where, "NOPE = 1");
    const QString file = folder_.file("bad.sql");
    files_->answers = {file};
    click(b->cmd_exp_file);
    click(b->cmd_start);
    ASSERT_EQ(messages_->texts().size(), 1);
    EXPECT_TRUE(messages_->texts().front().startsWith("ORA-00904: ")) << messages_->texts().front().toStdString();
    EXPECT_TRUE(b->txt_log->toPlainText().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the pointer is back to normal";
}

}  // namespace
}  // namespace sirol::test
