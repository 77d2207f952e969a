#include "backup/frmrecovery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>

#include "backup/edit_grid.h"
#include "backup/format_runs.h"
#include "backup/utility_runner.h"
#include "backup/window_controls.h"
#include "common/db/session.h"
#include "common/services.h"
#include "common/twips.h"
#include "shell/frmlogin.h"
#include "shell/shared_state.h"

namespace sirol::backup {

frmrecovery::frmrecovery() : ToolWindow(shell::Tool::Recovery, QStringLiteral("Recovery Tool"))
{
    using namespace controls;
    setObjectName(QStringLiteral("frmrecovery"));
    applyFont(this, FontRole::Normal);
    resize(twipsToPixels(13020), twipsToPixels(9585));

    static_cast<TopRow&>(*this) = topRow(this, QStringLiteral("Recovery choice :"), QStringLiteral("imp"), QStringLiteral("Import File :"),
                              QStringLiteral("Choose the import file"), QStringLiteral("Start Recovery"));
    txt_log = logBox(this);

    exp_scope = frame(this, "exp_scope", QStringLiteral("Scope"), 240, 960, 6255, 4095);
    op_exp_full = option(exp_scope, "op_exp_full", QStringLiteral("Full Database"), 240, 360, 1700);
    op_exp_owner = option(exp_scope, "op_exp_owner", QStringLiteral("Owner / Tables"), 2200, 360, 1900);
    op_exp_full->setChecked(true);
    chk_exp_owner = check(exp_scope, "chk_exp_owner", QStringLiteral("Owner"), false, 360, 1080, 1000);
    cmd_owner_plus = named(new QPushButton(QStringLiteral("+"), exp_scope), QStringLiteral("cmd_owner_plus"),
                           QStringLiteral("Add a user row"));
    cmd_owner_minus = named(new QPushButton(QStringLiteral("-"), exp_scope), QStringLiteral("cmd_owner_minus"),
                            QStringLiteral("Remove the last user row"));
    place(cmd_owner_plus, 1500, 1050, 330, 330);
    place(cmd_owner_minus, 1860, 1050, 330, 330);
    msh_owner = named(new QTableWidget(exp_scope), QStringLiteral("msh_owner"), QStringLiteral("Owner"));
    place(msh_owner, 360, 1440, 2895, 2415);
    txt_temp = named(new QLineEdit(exp_scope), QStringLiteral("txt_temp"), QStringLiteral("User cell"));
    place(txt_temp, 0, 0, 1240, 230);
    chk_exp_tables = check(exp_scope, "chk_exp_tables", QStringLiteral("Tables"), false, 3480, 1080, 1000);
    cmd_tables_plus = named(new QPushButton(QStringLiteral("+"), exp_scope), QStringLiteral("cmd_tables_plus"),
                            QStringLiteral("Add a table row"));
    cmd_tables_minus = named(new QPushButton(QStringLiteral("-"), exp_scope), QStringLiteral("cmd_tables_minus"),
                             QStringLiteral("Remove the last table row"));
    for (QPushButton* b : {cmd_owner_plus, cmd_owner_minus, cmd_tables_plus, cmd_tables_minus}) applyFont(b, FontRole::Heading);
    place(cmd_tables_plus, 4620, 1050, 330, 330);
    place(cmd_tables_minus, 4980, 1050, 330, 330);
    msh_tables = named(new QTableWidget(exp_scope), QStringLiteral("msh_tables"), QStringLiteral("Tables"));
    place(msh_tables, 3480, 1440, 2535, 2415);
    txt_temp_1 = named(new QLineEdit(exp_scope), QStringLiteral("txt_temp_1"), QStringLiteral("Table cell"));
    place(txt_temp_1, 0, 0, 2160, 230);
    owner_grid = new EditGrid(msh_owner, txt_temp, cmd_owner_plus, cmd_owner_minus,
                              {QStringLiteral("From User"), QStringLiteral("To User")});
    table_grid = new EditGrid(msh_tables, txt_temp_1, cmd_tables_plus, cmd_tables_minus, {});

    exp_options = frame(this, "exp_options", QStringLiteral("Options"), 240, 5280, 3855, 3615);
    op_exp_Ignore = check(exp_options, "op_exp_Ignore", QStringLiteral("Ignore"), false, 240, 300);
    op_exp_grants = check(exp_options, "op_exp_grants", QStringLiteral("Grants"), true, 240, 600);
    op_exp_indexes = check(exp_options, "op_exp_indexes", QStringLiteral("Indexes"), true, 240, 900);
    op_exp_commit = check(exp_options, "op_exp_commit", QStringLiteral("Commit"), false, 240, 1200);
    op_exp_rows = check(exp_options, "op_exp_rows", QStringLiteral("Rows"), true, 1560, 300, 2250);
    op_exp_constraints = check(exp_options, "op_exp_constraints", QStringLiteral("Constraints"), true, 1560, 600, 2250);
    op_exp_SkipUnusableIndexes =
        check(exp_options, "op_exp_SkipUnusableIndexes", QStringLiteral("Skip Unusable Indexes"), false, 1560, 900, 2250);
    static_cast<UtilityRows&>(*this) = utilityRows(exp_options);
    op_exp_Inctype = check(exp_options, "op_exp_Inctype", QStringLiteral("Inctype"), false, 240, 2840, 1100);
    op_exp_system = option(exp_options, "op_exp_system", QStringLiteral("System"), 1400, 2840, 1100);
    op_exp_restore = option(exp_options, "op_exp_restore", QStringLiteral("Restore"), 2500, 2840, 1100);
    op_exp_system->setChecked(true);

    sql_scope = frame(this, "sql_scope", QStringLiteral("Scope"), 6600, 960, 6255, 4095);
    cmschema = combo(sql_scope, "cmschema", QStringLiteral("Schema :"), 900, 1100, 300, 2000);
    lst_sql_table = list(sql_scope, "lst_sql_table", QStringLiteral("Tables"), false, 240, 720, 2850, 3200);
    lst_sql_table->setSortingEnabled(true);
    lst_sql_columns = list(sql_scope, "lst_sql_columns", QStringLiteral("Columns"), false, 3240, 720, 2850, 3200);
    sql_options = frame(this, "sql_options", QStringLiteral("Options"), 4200, 6000, 3855, 3615);
    sam_options = frame(this, "sam_options", QStringLiteral("Options"), 8160, 6000, 3855, 3615);
    cb_fs = combo(sam_options, "cb_fs", QStringLiteral("Field Separator :"), 1400, 1700, 360, 1900);
    op_sam_feedback = check(sam_options, "op_sam_feedback", QStringLiteral("Feedback"), true, 240, 800);
    txt_op_sam_feedback = digits(sam_options, "txt_op_sam_feedback", QStringLiteral("Feedback"), QStringLiteral("10"),
                                 QStringLiteral("Rows"), 1800, 800);
    op_sam_commit = check(sam_options, "op_sam_commit", QStringLiteral("Commit every"), true, 240, 1200);
    txt_op_saml_commit = digits(sam_options, "txt_op_saml_commit", QStringLiteral("Commit every"), QStringLiteral("100"),
                                QStringLiteral("Rows"), 1800, 1200);

    connectModes(this, *this, [this](Mode m) { setMode(m); });
    connect(op_exp_full, &QRadioButton::toggled, this, [this](bool full) {
        chk_exp_owner->setEnabled(!full);
        chk_exp_tables->setEnabled(!full);
    });
    connect(chk_exp_owner, &QCheckBox::toggled, owner_grid, &EditGrid::setSwitchedOn);
    connect(chk_exp_tables, &QCheckBox::toggled, table_grid, &EditGrid::setSwitchedOn);
    toggle(op_sam_feedback, [this](bool on) { setSwitched(txt_op_sam_feedback, on); });
    toggle(op_sam_commit, [this](bool on) { setSwitched(txt_op_saml_commit, on); });
    toggle(op_exp_Inctype, [this](bool on) {
        op_exp_system->setEnabled(on);
        op_exp_restore->setEnabled(on);
    });

    connect(cmschema, &QComboBox::activated, this, [this] { cmschema_Click(); });
    connect(lst_sql_table, &QListWidget::itemClicked, this, [this] { lst_sql_table_Click(); });
    connect(cmd_start, &QPushButton::clicked, this, [this] { cmd_start_Click(); });
    connect(cmd_exp_file, &QToolButton::clicked, this, [this] { cmd_exp_file_Click(); });
    connect(cmd_op_exp_log, &QToolButton::clicked, this, [this] { cmd_op_exp_log_Click(); });
}

Mode frmrecovery::mode() const { return modeOf(op_choice_exp->isChecked(), op_choice_sql->isChecked()); }
int frmrecovery::owner_rows() const { return owner_grid->counter(); }
int frmrecovery::table_rows() const { return table_grid->counter(); }

void frmrecovery::setMode(Mode m)
{
    txt_exp_file->clear();
    exp_scope->setVisible(m == Mode::Utility);
    exp_options->setVisible(m == Mode::Utility);
    sql_scope->setVisible(m != Mode::Utility);
    sql_options->setVisible(m == Mode::SqlScript);
    sam_options->setVisible(m == Mode::SamFile);
    if (m != Mode::Utility) place(sql_scope, 240, 946.263, 6255, 4095);
    if (m == Mode::SqlScript) place(sql_options, 240, 5204.449, 3855, 3615);
    if (m == Mode::SamFile) place(sam_options, 240, 5204.449, 3855, 3615);
    if (m != Mode::Utility)
        for (QWidget* w : {static_cast<QWidget*>(cmschema), static_cast<QWidget*>(lst_sql_table),
                           static_cast<QWidget*>(lst_sql_columns)})
            w->setVisible(m == Mode::SamFile);
}

void frmrecovery::Form_Load()
{
    cb_fs->addItems({QStringLiteral("semicolon {;}"), QStringLiteral("comma {,}"), QStringLiteral("colon {:}")});
    cb_fs->setEditText(QStringLiteral("semicolon {;}"));
    sel_schema = shell::ucase(shell::current_login().user);
    owner_grid->setSwitchedOn(false);
    table_grid->setSwitchedOn(false);
    chk_exp_owner->setEnabled(false);
    chk_exp_tables->setEnabled(false);
    op_choice_exp->setChecked(true);
    setMode(Mode::Utility);
    op_choice_exp->setFocus();
    cmschema->setEditText(sel_schema);
    loadSchemaLists(shell::Tool::Recovery, cmschema, lst_sql_table, sel_schema);
}

void frmrecovery::cmschema_Click() { listTables(shell::Tool::Recovery, cmschema, lst_sql_table, sel_schema); }

void frmrecovery::lst_sql_table_Click()
{
    listColumns(shell::Tool::Recovery, cmschema, lst_sql_table, lst_sql_columns, sel_table);
}

void frmrecovery::resizeEvent(QResizeEvent* e)
{
    ToolWindow::resizeEvent(e);
    const double w = pixelsToTwips(e->size().width()), h = pixelsToTwips(e->size().height());
    place(txt_log, 6600, 120, std::max(0.0, w - 200 - 6600), std::max(0.0, h - 700 - 120));
}

void frmrecovery::cmd_exp_file_Click()
{
    const QString preset = QStringLiteral("import");
    const auto chosen = fileChooser().openFile(this, modeFilter(mode()), preset);
    if (chosen && *chosen != preset) txt_exp_file->setText(*chosen);
}

void frmrecovery::cmd_op_exp_log_Click()
{
    const QString preset = QStringLiteral("LOG");
    const auto chosen = fileChooser().saveFile(this, logFilter(), preset);
    if (chosen && *chosen != preset) txt_op_exp_log->setText(*chosen);
}

void frmrecovery::cmd_start_Click()
{
    txt_log->clear();
    if (txt_exp_file->text().isEmpty()) {
        messages().show(this, QStringLiteral("읽을 파일 이름을 지정하세요!"));
        cmd_exp_file_Click();
        return;
    }
    WaitCursor wait;
    switch (mode()) {
    case Mode::Utility: run_imp(); break;
    case Mode::SqlScript: run_sql_script(); break;
    case Mode::SamFile: import_sam_file(); break;
    }
}

void frmrecovery::run_imp()
{
    try {
        ImportOptions o;
        const shell::SharedState& st = shell::state();
        o.logon = st.recovery_userid;
        o.file = txt_exp_file->text();
        o.full = op_exp_full->isChecked();
        const QStringList from = owner_grid->column(1), to = owner_grid->column(2);
        for (qsizetype i = 0; i < from.size(); ++i) o.users.emplace_back(from[i], to[i]);
        o.tables = table_grid->column(1);
        o.ignore = op_exp_Ignore->isChecked();
        o.grants = op_exp_grants->isChecked();
        o.indexes = op_exp_indexes->isChecked();
        o.commit = op_exp_commit->isChecked();
        o.rows = op_exp_rows->isChecked();
        o.constraints = op_exp_constraints->isChecked();
        o.skipUnusable = op_exp_SkipUnusableIndexes->isChecked();
        if (op_exp_buffer->isChecked()) o.buffer = txt_op_exp_buffer->text();
        if (op_exp_feedback->isChecked()) o.feedback = txt_op_exp_feedback->text();
        if (op_exp_Inctype->isChecked()) o.inctypeSystem = op_exp_system->isChecked();
        o.logTicked = op_exp_log->isChecked();
        o.logName = txt_op_exp_log->text();
        runUtilityInto(this, txt_log, buildImport(o), st.recovery_user, st.recovery_service, o.logTicked, o.logName,
                       false, [this] { cmd_op_exp_log_Click(); });
    } catch (const Error& e) {
        messages().show(this, e.description());
    }
}

void frmrecovery::run_sql_script()
{
    try {
        InputBlock block;
        runSqlScript(*shell::state().session(shell::Tool::Recovery).conn, txt_exp_file->text(), *logInto(txt_log));
    } catch (const Error& e) {
        messages().show(this, e.description());
    }
}

void frmrecovery::import_sam_file()
{
    try {
        TableChoice c = tableChoice(cmschema->currentText(), sel_table, lst_sql_columns, txt_exp_file->text());
        if (op_sam_feedback->isChecked()) c.feedback = txt_op_sam_feedback->text();
        if (op_sam_commit->isChecked()) c.commit = txt_op_saml_commit->text();
        InputBlock block;
        importSamFile(*shell::state().session(shell::Tool::Recovery).conn, c, SamOptions{cb_fs->currentText(), false},
                      *logInto(txt_log));
    } catch (const Error& e) {
        messages().show(this, e.description());
    }
}

}  // namespace sirol::backup
