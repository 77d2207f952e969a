#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

struct sqlite3;

// The constraints of the demo instance's tables. A table's columns and
// constraints are read from its CREATE TABLE text and written back in one
// form that SQLite keeps: keys, foreign keys, NOT NULL and CHECK as SQLite
// constraints under their Oracle names, the limits of VARCHAR2, CHAR and
// NUMBER as checks by the instance's functions, rounding to a NUMBER's
// scale and padding to a CHAR's length by a trigger, disabled constraints
// kept in a comment.
namespace sirol::sim {

struct ColumnDefinition {
    QString name;         // as SQLite knows it
    QString type;         // as declared: VARCHAR2(14), NUMBER(7,2)
    QString defaultText;  // SQLite text of the DEFAULT expression, or empty
    bool charSemantics = false;  // a length in characters, not bytes
};

struct ConstraintDefinition {
    enum class Kind { PrimaryKey, Unique, Foreign, Check, NotNull };
    Kind kind = Kind::Check;
    QString name;
    QStringList columns;
    QString condition;      // Check: SQLite text
    QString refTable;       // Foreign: the parent table
    QStringList refColumns; // Foreign: empty for the parent's primary key
    QString onDelete;       // Foreign: "CASCADE", "SET NULL" or empty
    bool enabled = true;

    QString oracleType() const;  // P, U, R or C
    QString searchCondition() const;  // CHECK text as the dictionary shows it
};

struct TableDefinition {
    QString database;  // as written before the name, or empty
    QString name;
    std::vector<ColumnDefinition> columns;
    std::vector<ConstraintDefinition> constraints;

    const ColumnDefinition* column(const QString& name) const;  // any case
    const ConstraintDefinition* constraint(const QString& name) const;
    const ConstraintDefinition* primaryKey() const;
};

// The table of a CREATE TABLE text with a column list; nullopt otherwise.
// charColumns names the columns declared with a length in CHAR.
std::optional<TableDefinition> parseTable(const QString& createSql, const QStringList& charColumns = {});

// The names of the columns an Oracle column list declares with a length in
// characters, as in VARCHAR2(10 CHAR).
QStringList charLengthColumns(const QString& oracleSql);

// The CREATE TABLE text SQLite keeps for the table, named as given.
QString tableSql(const TableDefinition& table, const QString& qualifiedName);

// CREATE TRIGGER texts that, after each insert and update, round values to
// their NUMBER columns' scale and blank-pad values to their CHAR columns'
// length; trigger names come from nextName.
QStringList storeTriggers(const TableDefinition& table, const std::function<QString()>& nextName);

// The UPDATE that blank-pads the values of the table's CHAR columns to
// their length, as after a change of the column; empty when it has none.
QString padStatement(const TableDefinition& table, const QString& qualifiedName);

// Whether two lists name the same columns, in any order and case.
bool sameColumns(QStringList a, QStringList b);

// Gives every unnamed constraint a name from nextName (SYS_Cnnnnnnn).
void nameConstraints(TableDefinition& table, const std::function<QString()>& nextName);

// The Oracle type limits as SQL functions: ORA_FITS_CHARS, ORA_FITS_NUMBER,
// ORA_SCALE and ORA_PAD.
void registerConstraintFunctions(sqlite3* db);

// The text the type-limit functions put where the owner and table belong
// in ORA-12899; the session fills in the statement's target.
inline QChar columnPlaceholder() { return QChar(0x1); }

}  // namespace sirol::sim
