#pragma once

// What the backup and recovery windows share: their fonts and placing in
// twips, the two looks of a switched text box, the coloured log box, the
// catalogue lists, the file choosers' names and filters, and the cell text
// of the recovery grids.

#include <functional>
#include <memory>

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "shell/shared_state.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTextEdit;

namespace sirol::db {
class Connection;
class Recordset;
}  // namespace sirol::db

namespace sirol::backup {

enum class Mode { Utility, SqlScript, SamFile };
Mode modeOf(bool utilitySelected, bool sqlSelected);

// Filters and preset names of the file choosers.
QString modeFilter(Mode mode);
QString logFilter();
QString outputPreset(Mode mode);  // "export", "SQL", "SAM"

enum class FontRole { Heading, Normal, Log };
void applyFont(QWidget* w, FontRole role);

// Places a control in twips within its parent.
void place(QWidget* w, double left, double top, double width, double height);

// The enabled look (window colours) or the disabled look of a text box.
void setLook(QLineEdit* box, bool enabledLook);
void setSwitched(QLineEdit* box, bool on);

// Names a control for the program and for assistive tools.
template <class W>
W* named(W* w, const QString& objectName, const QString& accessibleName)
{
    w->setObjectName(objectName);
    w->setAccessibleName(accessibleName);
    return w;
}

void appendLog(QTextEdit* log, const QString& text, const QColor& colour = Qt::black);
inline const QColor kBlue{0, 0, 255};

// A number shown rounded to a whole number ("2.6" -> "3"), other text unchanged.
QString wholeNumberText(const QString& text);

// The catalogue queries of both windows. Each adds rows as it reads them, so
// a failure leaves the lists as far as they were filled.
void schemaNames(db::Connection& conn, db::Recordset& rs, const std::function<void(const QString&)>& add);
void tableNames(db::Connection& conn, db::Recordset& rs, const QString& owner, const std::function<void(const QString&)>& add);
void columnNames(db::Connection& conn, db::Recordset& rs, const QString& owner, const QString& table,
                 const std::function<void(const QString&)>& add);

// The tables of the schema typed or picked in schemaBox into tables
// (sel_schema set to it), and the columns of the chosen table into columns,
// each ticked (sel_table set to it). A failure leaves the list as far as it got.
void listTables(shell::Tool tool, const QComboBox* schemaBox, QListWidget* tables, QString& sel_schema);
void listColumns(shell::Tool tool, const QComboBox* schemaBox, const QListWidget* tables, QListWidget* columns,
                 QString& sel_table);

// On opening: the schemas into schemaBox, keeping the schema typed there,
// then that schema's tables into tables (sel_schema set to it); each name goes
// to alsoSchema or alsoTable as well when given. A failure leaves the lists as
// far as they got.
void loadSchemaLists(shell::Tool tool, QComboBox* schemaBox, QListWidget* tables, QString& sel_schema,
                     const std::function<void(const QString&)>& alsoSchema = {},
                     const std::function<void(const QString&)>& alsoTable = {});

struct TableChoice;
class RunLog;
// The table, its ticked columns and the file of the two table formats.
TableChoice tableChoice(const QString& schema, const QString& table, const QListWidget* columns, const QString& file);
// A run log into the log box that keeps the windows painted.
std::unique_ptr<RunLog> logInto(QTextEdit* log);

}  // namespace sirol::backup

