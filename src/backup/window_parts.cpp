#include "backup/window_parts.h"

#include <QCoreApplication>
#include <QFont>
#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>

#include "backup/bound_query.h"
#include "backup/format_runs.h"
#include "common/db/session.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/twips.h"

namespace sirol::backup {

Mode modeOf(bool utilitySelected, bool sqlSelected)
{
    if (utilitySelected) return Mode::Utility;
    return sqlSelected ? Mode::SqlScript : Mode::SamFile;
}

QString modeFilter(Mode mode)
{
    switch (mode) {
    case Mode::Utility: return QStringLiteral("Exp File (*.dmp)|*.dmp|모든파일(*.*)|*.*");
    case Mode::SqlScript: return QStringLiteral("SQL File (*.sql)|*.sql|모든파일(*.*)|*.*");
    case Mode::SamFile: break;
    }
    return QStringLiteral("SAM File (*.txt)|*.txt|모든파일(*.*)|*.*");
}

QString logFilter() { return QStringLiteral("LOG File (*.log)|*.log|모든파일(*.*)|*.*"); }

QString outputPreset(Mode mode)
{
    switch (mode) {
    case Mode::Utility: return QStringLiteral("export");
    case Mode::SqlScript: return QStringLiteral("SQL");
    case Mode::SamFile: break;
    }
    return QStringLiteral("SAM");
}

void applyFont(QWidget* w, FontRole role)
{
    QFont f = w->font();
    // The Korean faces where they are installed, else a sans face that has Hangul.
    f.setFamilies(role == FontRole::Log ? QStringList{QStringLiteral("돋움"), QStringLiteral("NanumGothic")}
                                        : QStringList{QStringLiteral("굴림"), QStringLiteral("NanumGothic")});
    f.setPointSizeF(role == FontRole::Normal ? 8.25 : 9.0);
    f.setBold(role == FontRole::Heading);
    w->setFont(f);
}

void place(QWidget* w, double left, double top, double width, double height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void setLook(QLineEdit* box, bool enabledLook)
{
    QPalette p = box->palette();
    // The classic inactive-caption pair: light grey ground, grey text.
    const QColor ground = enabledLook ? box->style()->standardPalette().color(QPalette::Base) : QColor(212, 208, 200);
    const QColor text = enabledLook ? box->style()->standardPalette().color(QPalette::Text) : QColor(128, 128, 128);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, ground);
        p.setColor(group, QPalette::Text, text);
    }
    box->setPalette(p);
}

void setSwitched(QLineEdit* box, bool on)
{
    box->setEnabled(on);
    setLook(box, on);
}

void appendLog(QTextEdit* log, const QString& text, const QColor& colour)
{
    QTextCursor c(log->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setForeground(colour);
    // Plain text: object names in a utility log are never markup.
    c.insertText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), f);
}

QString wholeNumberText(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || text.trimmed().isEmpty()) return text;
    return formatZero(v);
}

void schemaNames(db::Connection& conn, db::Recordset& rs, const std::function<void(const QString&)>& add)
{
    rs.open(QStringLiteral("select username from sys.all_users order by 1"), conn);
    while (!rs.eof()) {
        add(rs.value(0).toString());
        rs.moveNext();
    }
    rs.close();
}

void tableNames(db::Connection& conn, db::Recordset& rs, const QString& owner, const std::function<void(const QString&)>& add)
{
    openBound(conn, rs, QStringLiteral("select table_name from all_all_tables where owner = ?"), {{"username", owner}});
    while (rs.isOpen() && !rs.eof()) {
        add(rs.value(0).toString());
        rs.moveNext();
    }
    rs.close();
}

void columnNames(db::Connection& conn, db::Recordset& rs, const QString& owner, const QString& table,
                 const std::function<void(const QString&)>& add)
{
    openBound(conn, rs,
              QStringLiteral("select column_name from all_tab_columns where owner = ? and table_name = ? order by column_id"),
              {{"cmschema", owner}, {"str", table}});
    while (rs.isOpen() && !rs.eof()) {
        add(rs.value(0).toString());
        rs.moveNext();
    }
    rs.close();
}

TableChoice tableChoice(const QString& schema, const QString& table, const QListWidget* columns, const QString& file)
{
    TableChoice c;
    c.schema = schema;
    c.table = table;
    c.file = file;
    for (int i = 0; i < columns->count(); ++i) {
        if (columns->item(i)->checkState() == Qt::Checked) c.columns << columns->item(i)->text();
        else c.allColumns = false;
    }
    return c;
}

std::unique_ptr<RunLog> logInto(QTextEdit* log)
{
    return std::make_unique<RunLog>([log](const QString& t) { appendLog(log, t); },
                                    [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

void listTables(shell::Tool tool, const QComboBox* schemaBox, QListWidget* tables, QString& sel_schema)
{
    shell::Session& s = shell::state().session(tool);
    tables->clear();
    sel_schema = schemaBox->currentText();
    try {
        tableNames(*s.conn, *s.rs, sel_schema, [tables](const QString& name) { tables->addItem(name); });
    } catch (const Error&) {
        if (s.rs) s.rs->close();
    }
}

void loadSchemaLists(shell::Tool tool, QComboBox* schemaBox, QListWidget* tables, QString& sel_schema,
                     const std::function<void(const QString&)>& alsoSchema, const std::function<void(const QString&)>& alsoTable)
{
    shell::Session& s = shell::state().session(tool);
    try {
        schemaNames(*s.conn, *s.rs, [&](const QString& name) {
            // Adding keeps the typed schema: the first item would replace it.
            const QString text = schemaBox->currentText();
            schemaBox->addItem(name);
            schemaBox->setEditText(text);
            if (alsoSchema) alsoSchema(name);
        });
        tables->clear();
        sel_schema = schemaBox->currentText();
        tableNames(*s.conn, *s.rs, sel_schema, [&](const QString& name) {
            tables->addItem(name);
            if (alsoTable) alsoTable(name);
        });
    } catch (const Error&) {
        if (s.rs) s.rs->close();
    }
}

void listColumns(shell::Tool tool, const QComboBox* schemaBox, const QListWidget* tables, QListWidget* columns,
                 QString& sel_table)
{
    shell::Session& s = shell::state().session(tool);
    columns->clear();
    sel_table.clear();
    for (int i = 0; i < tables->count(); ++i)
        if (tables->item(i)->isSelected()) sel_table += tables->item(i)->text();
    try {
        columnNames(*s.conn, *s.rs, schemaBox->currentText(), sel_table, [columns](const QString& name) {
            auto* item = new QListWidgetItem(name, columns);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        });
    } catch (const Error&) {
        if (s.rs) s.rs->close();
    }
}

}  // namespace sirol::backup
