#include "backup/frmbackup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>

#include "backup/format_runs.h"
#include "backup/utility_runner.h"
#include "backup/window_controls.h"
#include "common/db/session.h"
#include "common/formats.h"
#include "common/numeric_filter.h"
#include "common/services.h"
#include "common/twips.h"
#include "platform/clock.h"
#include "shell/frmlogin.h"
#include "shell/shared_state.h"

namespace sirol::backup {

frmbackup::frmbackup() : ToolWindow(shell::Tool::Backup, QStringLiteral("Backup Tool"))
{
    using namespace controls;
    setObjectName(QStringLiteral("frmbackup"));
    applyFont(this, FontRole::Normal);
    resize(twipsToPixels(12870), twipsToPixels(9795));

    static_cast<TopRow&>(*this) = topRow(this, QStringLiteral("Backup choice :"), QStringLiteral("exp"), QStringLiteral("Export File :"),
                              QStringLiteral("Choose the export file"), QStringLiteral("Start Backup"));
    txt_log = logBox(this);

    exp_scope = frame(this, "exp_scope", QStringLiteral("Scope"), 240, 960, 6255, 4095);
    op_exp_full = option(exp_scope, "op_exp_full", QStringLiteral("Full Database"), 240, 360, 1700);
    cb_full = named(new QComboBox(exp_scope), QStringLiteral("cb_full"), QStringLiteral("Full Database type"));
    cb_full->setEditable(true);
    place(cb_full, 2000, 330, 2000, 315);
    op_exp_owner = option(exp_scope, "op_exp_owner", QStringLiteral("Owner"), 240, 840);
    lst_owner = list(exp_scope, "lst_owner", QStringLiteral("Owner"), true, 240, 1160, 2850, 2760);
    lst_owner->setSortingEnabled(true);
    op_exp_tables = option(exp_scope, "op_exp_tables", QStringLiteral("Tables"), 3240, 840);
    lst_table = list(exp_scope, "lst_table", QStringLiteral("Tables"), true, 3240, 1160, 2850, 2760);
    lst_table->setSortingEnabled(true);
    op_exp_owner->setChecked(true);

    exp_options = frame(this, "exp_options", QStringLiteral("Options"), 240, 5280, 3855, 3615);
    op_exp_compress = check(exp_options, "op_exp_compress", QStringLiteral("Compress"), true, 240, 300);
    op_exp_grants = check(exp_options, "op_exp_grants", QStringLiteral("Grants"), true, 240, 600);
    op_exp_indexes = check(exp_options, "op_exp_indexes", QStringLiteral("Indexes"), true, 240, 900);
    op_exp_direct = check(exp_options, "op_exp_direct", QStringLiteral("Direct"), false, 240, 1200);
    op_exp_triggers = check(exp_options, "op_exp_triggers", QStringLiteral("Triggers"), true, 2000, 300);
    op_exp_rows = check(exp_options, "op_exp_rows", QStringLiteral("Rows"), true, 2000, 600);
    op_exp_consistent = check(exp_options, "op_exp_consistent", QStringLiteral("Consistent"), false, 2000, 900);
    op_exp_constraints = check(exp_options, "op_exp_constraints", QStringLiteral("Constraints"), true, 2000, 1200);
    static_cast<UtilityRows&>(*this) = utilityRows(exp_options);
    op_exp_statistics = check(exp_options, "op_exp_statistics", QStringLiteral("Statistics"), false, 240, 2840, 1100);
    auto* stats = new QFrame(exp_options);
    stats->setFrameShape(QFrame::Box);
    stats->setStyleSheet(QStringLiteral("color: grey"));
    place(stats, 1360, 2800, 2300, 360);
    op_exp_estimate = option(exp_options, "op_exp_estimate", QStringLiteral("Estimate"), 1400, 2840, 1100);
    op_exp_compute = option(exp_options, "op_exp_compute", QStringLiteral("Compute"), 2500, 2840, 1100);
    op_exp_estimate->setChecked(true);

    sql_scope = frame(this, "sql_scope", QStringLiteral("Scope"), 6600, 960, 6255, 4095);
    cmschema = combo(sql_scope, "cmschema", QStringLiteral("Schema :"), 900, 1100, 300, 2000);
    lst_sql_table = list(sql_scope, "lst_sql_table", QStringLiteral("Tables"), false, 240, 720, 2850, 3200);
    lst_sql_table->setSortingEnabled(true);
    lst_sql_columns = list(sql_scope, "lst_sql_columns", QStringLiteral("Columns"), false, 3240, 720, 2850, 2000);
    auto* whereLabel = label(sql_scope, QStringLiteral("WHERE :"), 3240, 2800, 900);
    txt_sql_where = named(new QPlainTextEdit(sql_scope), QStringLiteral("txt_sql_where"), QStringLiteral("WHERE :"));
    txt_sql_where->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    whereLabel->setBuddy(txt_sql_where);
    place(txt_sql_where, 3240, 3060, 2850, 860);

    sql_options = frame(this, "sql_options", QStringLiteral("Options"), 4200, 6000, 3855, 3615);
    op_sql_schema = check(sql_options, "op_sql_schema", QStringLiteral("Schema/Owner"), false, 240, 360);
    op_sql_commit = check(sql_options, "op_sql_commit", QStringLiteral("Commit every"), true, 240, 760);
    txt_op_sql_commit = digits(sql_options, "txt_op_sql_commit", QStringLiteral("Commit every"), QStringLiteral("100"),
                               QStringLiteral("Rows"), 1800, 760);
    op_sql_feedback = check(sql_options, "op_sql_feedback", QStringLiteral("Feedback"), true, 240, 1160);
    txt_op_sql_feedback = digits(sql_options, "txt_op_sql_feedback", QStringLiteral("Feedback"), QStringLiteral("10"),
                                 QStringLiteral("Rows"), 1800, 1160);

    sam_options = frame(this, "sam_options", QStringLiteral("Options"), 8160, 6000, 3855, 3615);
    cb_fs = combo(sam_options, "cb_fs", QStringLiteral("Field Separator :"), 1400, 1700, 360, 1900);
    op_sam_header = check(sam_options, "op_sam_header", QStringLiteral("Header Column Name"), false, 240, 800, 2400);
    op_sam_feedback = check(sam_options, "op_sam_feedback", QStringLiteral("Feedback"), true, 240, 1200);
    txt_op_sam_feedback = digits(sam_options, "txt_op_sam_feedback", QStringLiteral("Feedback"), QStringLiteral("10"),
                                 QStringLiteral("Rows"), 1800, 1200);

    connectModes(this, *this, [this](Mode m) { setMode(m); });
    for (QRadioButton* b : {op_exp_full, op_exp_owner, op_exp_tables}) connect(b, &QRadioButton::toggled, this, [this] { setScope(); });
    setScope();
    toggle(op_sql_commit, [this](bool on) { setSwitched(txt_op_sql_commit, on); });
    toggle(op_sql_feedback, [this](bool on) { setSwitched(txt_op_sql_feedback, on); });
    toggle(op_sam_feedback, [this](bool on) { setSwitched(txt_op_sam_feedback, on); });
    connect(op_exp_statistics, &QCheckBox::toggled, this, [this](bool on) {
        op_exp_estimate->setEnabled(on);
        op_exp_compute->setEnabled(on);
    });
    op_exp_estimate->setEnabled(false);
    op_exp_compute->setEnabled(false);

    connect(cmschema, &QComboBox::activated, this, [this] { cmschema_Click(); });
    connect(lst_sql_table, &QListWidget::itemClicked, this, [this] { lst_sql_table_Click(); });
    connect(cmd_start, &QPushButton::clicked, this, [this] { cmd_start_Click(); });
    connect(cmd_exp_file, &QToolButton::clicked, this, [this] { cmd_exp_file_Click(); });
    connect(cmd_op_exp_log, &QToolButton::clicked, this, [this] { cmd_op_exp_log_Click(); });
    setMode(Mode::Utility);
}

Mode frmbackup::mode() const { return modeOf(op_choice_exp->isChecked(), op_choice_sql->isChecked()); }

void frmbackup::setMode(Mode m)
{
    txt_exp_file->clear();
    exp_scope->setVisible(m == Mode::Utility);
    exp_options->setVisible(m == Mode::Utility);
    sql_scope->setVisible(m != Mode::Utility);
    sql_options->setVisible(m == Mode::SqlScript);
    sam_options->setVisible(m == Mode::SamFile);
    if (m != Mode::Utility) place(sql_scope, 240, 960, 6255, 4095);
    if (m == Mode::SqlScript) place(sql_options, 240, 5280, 3855, 3615);
    if (m == Mode::SamFile) place(sam_options, 240, 5280, 3855, 3615);
}

void frmbackup::setScope()
{
    cb_full->setEnabled(op_exp_full->isChecked());
    lst_owner->setEnabled(op_exp_owner->isChecked());
    lst_table->setEnabled(op_exp_tables->isChecked());
}

void frmbackup::Form_Load()
{
    cb_full->addItems({QStringLiteral("NONE"), QStringLiteral("COMPLETE"), QStringLiteral("INCREMENTAL"),
                       QStringLiteral("CUMULATIVE")});
    cb_full->setEditText(QStringLiteral("NONE"));
    cb_fs->addItems({QStringLiteral("semicolon {;}"), QStringLiteral("comma {,}"), QStringLiteral("colon {:}")});
    cb_fs->setEditText(QStringLiteral("semicolon {;}"));
    lst_table->setEnabled(false);
    cb_full->setEnabled(false);
    sel_schema = shell::ucase(shell::current_login().user);
    cmschema->setEditText(sel_schema);
    op_choice_exp->setChecked(true);
    op_choice_exp->setFocus();
    loadSchemaLists(
        shell::Tool::Backup, cmschema, lst_sql_table, sel_schema, [this](const QString& name) { lst_owner->addItem(name); },
        [this](const QString& name) { lst_table->addItem(name); });
}

void frmbackup::cmschema_Click() { listTables(shell::Tool::Backup, cmschema, lst_sql_table, sel_schema); }

void frmbackup::lst_sql_table_Click()
{
    listColumns(shell::Tool::Backup, cmschema, lst_sql_table, lst_sql_columns, sel_table);
}

void frmbackup::resizeEvent(QResizeEvent* e)
{
    ToolWindow::resizeEvent(e);
    const double w = pixelsToTwips(e->size().width()), h = pixelsToTwips(e->size().height());
    const double right = 0.8444882 * (w + 2600), bottom = 0.8940339 * h;
    place(txt_log, 6600, 120, std::max(0.0, right - 6600), std::max(0.0, bottom - 120));
}

void frmbackup::cmd_exp_file_Click()
{
    const Mode m = mode();
    const QString preset = outputPreset(m);
    const auto chosen = fileChooser().saveFile(this, modeFilter(m), preset);
    if (chosen && *chosen != preset) txt_exp_file->setText(*chosen);
}

void frmbackup::cmd_op_exp_log_Click()
{
    const QString preset = QStringLiteral("LOG");
    const auto chosen = fileChooser().saveFile(this, logFilter(), preset);
    if (chosen && *chosen != preset) txt_op_exp_log->setText(*chosen);
}

void frmbackup::cmd_start_Click()
{
    try {
        txt_log->clear();
        if (txt_exp_file->text().isEmpty()) {
            messages().show(this, QStringLiteral("저장할 파일 이름을 지정하세요!"));
            cmd_exp_file_Click();
            return;
        }
        WaitCursor wait;
        switch (mode()) {
        case Mode::Utility: run_exp(); break;
        case Mode::SqlScript: export_sql_script(); break;
        case Mode::SamFile: export_sam_file(); break;
        }
    } catch (const Error& e) {
        messages().show(this, e.description());
    }
}

void frmbackup::run_exp()
{
    ExportOptions o;
    const shell::SharedState& st = shell::state();
    o.logon = st.backup_userid;
    o.file = txt_exp_file->text();
    o.scope = op_exp_full->isChecked()  ? ExportOptions::Scope::Full
              : op_exp_owner->isChecked() ? ExportOptions::Scope::Owner
                                          : ExportOptions::Scope::Tables;
    o.fullType = cb_full->currentText();
    for (QListWidget* l : {lst_owner, lst_table}) {
        QStringList& out = l == lst_owner ? o.owners : o.tables;
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->isSelected()) out << l->item(i)->text();
    }
    o.compress = op_exp_compress->isChecked();
    o.grants = op_exp_grants->isChecked();
    o.indexes = op_exp_indexes->isChecked();
    o.direct = op_exp_direct->isChecked();
    o.triggers = op_exp_triggers->isChecked();
    o.constraints = op_exp_constraints->isChecked();
    o.rows = op_exp_rows->isChecked();
    o.consistent = op_exp_consistent->isChecked();
    if (op_exp_buffer->isChecked()) o.buffer = txt_op_exp_buffer->text();
    if (op_exp_feedback->isChecked()) o.feedback = txt_op_exp_feedback->text();
    if (op_exp_statistics->isChecked()) o.statisticsEstimate = op_exp_estimate->isChecked();
    o.logTicked = op_exp_log->isChecked();
    o.logName = txt_op_exp_log->text();
    runUtilityInto(this, txt_log, buildExport(o), st.backup_user, st.backup_service, o.logTicked, o.logName,
                   true, [this] { cmd_op_exp_log_Click(); });
}

void frmbackup::export_sql_script()
{
    TableChoice c = tableChoice(cmschema->currentText(), sel_table, lst_sql_columns, txt_exp_file->text());
    c.filter = txt_sql_where->toPlainText();
    if (op_sql_commit->isChecked()) c.commit = txt_op_sql_commit->text();
    if (op_sql_feedback->isChecked()) c.feedback = txt_op_sql_feedback->text();
    InputBlock block;
    exportSqlScript(*shell::state().session(shell::Tool::Backup).conn, c, ScriptOptions{op_sql_schema->isChecked()},
                    *logInto(txt_log));
}

void frmbackup::export_sam_file()
{
    TableChoice c = tableChoice(cmschema->currentText(), sel_table, lst_sql_columns, txt_exp_file->text());
    c.filter = txt_sql_where->toPlainText();
    if (op_sam_feedback->isChecked()) c.feedback = txt_op_sam_feedback->text();
    InputBlock block;
    exportSamFile(*shell::state().session(shell::Tool::Backup).conn, c, SamOptions{cb_fs->currentText(), op_sam_header->isChecked()},
                  *logInto(txt_log));
}

}  // namespace sirol::backup
