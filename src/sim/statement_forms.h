#pragma once

#include <vector>

#include <QString>

#include "common/db/driver.h"
#include "sim/dialect.h"

// Oracle DML statements the instance runs as several SQLite ones, all or
// nothing: MERGE and the multitable INSERT ALL / INSERT FIRST. Each is read
// into steps over temporary tables; the session runs the Oracle ones under
// the login's rights.
namespace sirol::sim {

class SimSession;

struct FormStep {
    enum class Kind {
        Fill,      // an Oracle query whose rows fill the temporary table
        Change,    // an Oracle INSERT, UPDATE or DELETE; its rows count
        Internal,  // SQLite text over the temporary tables only
        NoRow,     // SQLite query over the temporary tables: error when it returns a row
    };
    Kind kind = Kind::Change;
    QString sql;
    bool counted = true;  // Change: its rows are the statement's (a MERGE's deletes are not)
    QString table;  // Fill: the temporary table
    int errorCode = 0;  // NoRow: the Oracle error raised
    QString errorText;
};

// The bind markers of a statement are renamed :SIROL_B<n>, n counting the
// markers as SQLite would number them (a name used again keeps its number).
constexpr const char* kPartBind = ":SIROL_B";

// Whether sql is MERGE or INSERT ALL / INSERT FIRST.
bool isStatementForm(const QString& sql);

// The steps of such a statement; throws Oracle's error for one it cannot read.
std::vector<FormStep> formSteps(const QString& sql, const Context& context);

// The parameters a part binds, in the order its SQLite text names them.
std::vector<db::BoundParam> partParams(const QString& sqliteText, const std::vector<db::BoundParam>& params);

// Runs the statement as one; returns the rows it changed.
long long runStatementForm(SimSession& session, const QString& sql, std::vector<db::BoundParam>& params, int timeoutSeconds);

// Readers of the two forms, on tokens whose markers are renamed.
std::vector<FormStep> mergeSteps(const std::vector<Token>& t, const Context& context);
std::vector<FormStep> multiInsertSteps(const std::vector<Token>& t, const Context& context);

// The source text of tokens [a, b).
QString tokensText(const std::vector<Token>& t, size_t a, size_t b);

}  // namespace sirol::sim
