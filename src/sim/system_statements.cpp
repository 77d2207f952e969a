// ALTER SYSTEM: killing and disconnecting sessions, and the instance-wide
// actions the demo instance has nothing to do for (flushing its caches,
// switching logs, a checkpoint). Its parameters are fixed. And the
// administration statements it does not run.
#include "sim/system_statements.h"

#include <vector>

#include <QRegularExpression>

#include "common/db/error.h"
#include "sim/dialect.h"
#include "sim/dialect_rules.h"
#include "sim/perf_model.h"
#include "sim/session.h"

namespace sirol::sim {

using db::DbError;

namespace {

DbError notEnded() { return DbError::ora(933, QStringLiteral("SQL command not properly ended")); }

// KILL SESSION 'sid,serial#[,@instance]' [IMMEDIATE | NOREPLY]
// DISCONNECT SESSION 'sid,serial#' POST_TRANSACTION | IMMEDIATE
void killSession(Connection& c, const std::vector<Token>& t, bool disconnect)
{
    size_t i = 4;
    if (i >= t.size() || t[i].kind != TokenKind::String) throw DbError::ora(26, QStringLiteral("missing or invalid session ID"));
    const QString id = t[i].text.mid(1, t[i].text.size() - 2);
    static const QRegularExpression form(QStringLiteral(R"(^\s*(\d+)\s*,\s*(\d+)\s*(?:,\s*@\s*\d+\s*)?$)"));
    const QRegularExpressionMatch m = form.match(id);
    if (!m.hasMatch()) throw DbError::ora(26, QStringLiteral("missing or invalid session ID"));
    ++i;
    if (disconnect) {
        if (!isWordAt(t, i, "POST_TRANSACTION") && !isWordAt(t, i, "IMMEDIATE")) throw DbError::ora(905, QStringLiteral("missing keyword"));
        ++i;
    } else if (isWordAt(t, i, "IMMEDIATE") || isWordAt(t, i, "NOREPLY")) {
        ++i;
    }
    if (i != t.size()) throw notEnded();
    bool ok = false;
    const long long sid = m.captured(1).toLongLong(&ok);
    const long long serial = ok ? m.captured(2).toLongLong(&ok) : 0;
    const DbError noSuch = DbError::ora(30, QStringLiteral("User session ID does not exist."));
    if (!ok || !c.perf) throw noSuch;
    switch (c.perf->kill(sid, serial, c.sid)) {
    case PerfModel::Kill::Done: return;
    case PerfModel::Kill::NoSuchSession: throw noSuch;
    case PerfModel::Kill::Background: throw DbError::ora(29, QStringLiteral("session is not a user session"));
    case PerfModel::Kill::Own: throw DbError::ora(27, QStringLiteral("cannot kill current session"));
    }
}

}  // namespace

bool isSystemStatement(const QString& sql)
{
    static const QRegularExpression form(QStringLiteral(R"(^\s*ALTER\s+SYSTEM\b)"), QRegularExpression::CaseInsensitiveOption);
    return form.match(sql).hasMatch();
}

void runSystemStatement(Connection& c, const QString& sql)
{
    std::vector<Token> t = tokenize(sql);
    if (!t.empty() && t.back().kind == TokenKind::Semicolon) t.pop_back();
    if (!c.dba && !c.rights.has(QStringLiteral("ALTER SYSTEM"))) throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
    const DbError invalid = DbError::ora(2065, QStringLiteral("illegal option for ALTER SYSTEM"));
    auto only = [&](size_t n) {
        if (t.size() != n) throw notEnded();
    };
    if ((isWordAt(t, 2, "KILL") || isWordAt(t, 2, "DISCONNECT")) && isWordAt(t, 3, "SESSION")) return killSession(c, t, isWordAt(t, 2, "DISCONNECT"));
    if (isWordAt(t, 2, "FLUSH")) {
        if (!isWordAt(t, 3, "SHARED_POOL") && !isWordAt(t, 3, "BUFFER_CACHE") && !(isWordAt(t, 3, "GLOBAL") && isWordAt(t, 4, "CONTEXT"))) throw invalid;
        return only(isWordAt(t, 3, "GLOBAL") ? 5 : 4);
    }
    if (isWordAt(t, 2, "SWITCH") && isWordAt(t, 3, "LOGFILE")) return only(4);
    if (isWordAt(t, 2, "CHECKPOINT")) return only(isWordAt(t, 3, "GLOBAL") || isWordAt(t, 3, "LOCAL") ? 4 : 3);
    if (isWordAt(t, 2, "ARCHIVE") && isWordAt(t, 3, "LOG"))
        throw DbError::ora(258, QStringLiteral("manual archiving in NOARCHIVELOG mode must identify log"));
    if (isWordAt(t, 2, "SET") || isWordAt(t, 2, "RESET")) {
        // the instance's parameters are fixed; Oracle's answer for those that cannot change
        if (t.size() < 4 || t[3].kind != TokenKind::Word) throw invalid;
        throw DbError::ora(2095, QStringLiteral("specified initialization parameter cannot be modified"));
    }
    throw invalid;
}

bool refuseAdministration(Connection& c, const QString& sql)
{
    // the statement's leading words, and the system privilege it needs
    static const std::pair<const char*, const char*> forms[] = {
        {R"(CREATE\s+USER)", "CREATE USER"},
        {R"(ALTER\s+USER)", "ALTER USER"},
        {R"(DROP\s+USER)", "DROP USER"},
        {R"(ALTER\s+ROLE)", "ALTER ANY ROLE"},
        {R"((CREATE|ALTER|DROP)\s+PROFILE)", "CREATE PROFILE"},
        {R"(CREATE\s+(BIGFILE\s+|SMALLFILE\s+)?(TEMPORARY\s+|UNDO\s+)?TABLESPACE)", "CREATE TABLESPACE"},
        {R"(ALTER\s+TABLESPACE)", "ALTER TABLESPACE"},
        {R"(DROP\s+TABLESPACE)", "DROP TABLESPACE"},
        {R"(ALTER\s+DATABASE)", "ALTER DATABASE"},
        {R"((CREATE|DROP)\s+(SHARED\s+)?(PUBLIC\s+)?DATABASE\s+LINK)", "CREATE DATABASE LINK"},
        {R"((CREATE\s+(OR\s+REPLACE\s+)?|DROP\s+)DIRECTORY)", "CREATE ANY DIRECTORY"},
        {R"((NO)?AUDIT)", "AUDIT SYSTEM"},
        {R"((CREATE|DROP)\s+RESTORE\s+POINT)", "ALTER DATABASE"},
    };
    const QStringView head = QStringView(sql).trimmed();
    if (!head.startsWith(u"CREATE", Qt::CaseInsensitive) && !head.startsWith(u"ALTER", Qt::CaseInsensitive)
        && !head.startsWith(u"DROP", Qt::CaseInsensitive) && !head.startsWith(u"AUDIT", Qt::CaseInsensitive)
        && !head.startsWith(u"NOAUDIT", Qt::CaseInsensitive))
        return false;
    static const std::vector<std::pair<QRegularExpression, const char*>> compiled = [] {
        std::vector<std::pair<QRegularExpression, const char*>> out;
        for (const auto& [form, privilege] : forms)
            out.emplace_back(QRegularExpression(QStringLiteral(R"(^\s*%1\b)").arg(QLatin1String(form)), QRegularExpression::CaseInsensitiveOption),
                             privilege);
        return out;
    }();
    for (const auto& [re, privilege] : compiled) {
        if (!re.match(sql).hasMatch()) continue;
        if (!c.dba && !c.rights.has(QLatin1String(privilege))) throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
        throw DbError::ora(3001, QStringLiteral("unimplemented feature"));
    }
    return false;
}

}  // namespace sirol::sim
