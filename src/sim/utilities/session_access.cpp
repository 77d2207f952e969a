#include "sim/utilities/session_access.h"

#include <QRegularExpression>

#include "sim/instance.h"
#include "sim/session.h"
#include "sim/sim.h"

namespace sirol::sim::utilities {

std::optional<int> startRun(const RunStart& start, const QStringList& args, const QStringList& keys, Params& p, UtilityLog& log,
                            const std::function<void(const Params&)>& read)
{
    const QString prefix = QLatin1String(start.prefix);
    try {
        p = parseParams(args, keys);
        read(p);
    } catch (const ParamError& e) {
        log.line(e.message);
        log.line(QString::fromUtf8(start.paramFailure));
        return log.fail(prefix);
    }
    if (p.flag(QStringLiteral("HELP"), false)) {
        start.help(log);
        return 0;
    }
    if (!log.open(p.text(QStringLiteral("LOG")))) {
        log.line(QString::fromUtf8(start.logFailure).arg(p.text(QStringLiteral("LOG"))));
        return log.fail(prefix);
    }
    log.banner(QLatin1String(start.banner));
    return std::nullopt;
}

std::optional<Logged> logOn(const QString& instanceFolder, const Params& p, const QString& prefix, UtilityLog& log)
{
    const Logon l = parseLogon(p.text(QStringLiteral("USERID")));
    Logged out;
    try {
        out.conn = std::make_unique<db::Connection>(makeDriver(instanceFolder));
        out.conn->open(l.service, l.user, l.password);
    } catch (const db::DbError& e) {
        log.line(QStringLiteral("%1-%2: ORACLE error %3 encountered")
                     .arg(prefix, prefix == u"EXP" ? QStringLiteral("00056") : QStringLiteral("00058"))
                     .arg(e.oraCode()));
        log.line(e.description());
        // No terminal to ask again on: the prompt gets end of file.
        log.line(QStringLiteral("%1-00005: all allowable logon attempts failed").arg(prefix));
        return std::nullopt;
    }
    auto* session = dynamic_cast<SimSession*>(&out.conn->session());
    out.user = session ? session->user() : l.user.toUpper();
    // DBA rights as the session has them: the seed's, or the DBA role granted since.
    out.dba = session && session->simConnection().dba;
    log.line(QStringLiteral("Connected to: Sirol demo instance"));
    return out;
}

QString sqlName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    return plain.match(name).hasMatch() ? name : u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString qualified(const QString& owner, const QString& name) { return sqlName(owner) + u'.' + sqlName(name); }

void oracleError(UtilityLog& log, const QString& prefix, const db::DbError& e)
{
    log.line(QStringLiteral("%1-%2: ORACLE error %3 encountered")
                 .arg(prefix, prefix == u"EXP" ? QStringLiteral("00056") : QStringLiteral("00003"))
                 .arg(e.oraCode()));
    log.line(e.description());
}

}  // namespace sirol::sim::utilities
