#include "sim/procedures.h"

#include <map>
#include <mutex>

#include "common/db/error.h"

namespace sirol::sim {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<QString, ProcedureHandler> handlers;
};

Registry& registry()
{
    static Registry r;
    return r;
}

QString key(const QString& name)
{
    QString k = name.trimmed().toUpper();
    for (const char* owner : {"SYS.", "PUBLIC."})
        if (k.startsWith(QLatin1String(owner))) k = k.mid(static_cast<qsizetype>(qstrlen(owner)));
    return k;
}

}  // namespace

void registerProcedure(const QString& name, ProcedureHandler handler)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    r.handlers[key(name)] = std::move(handler);
}

void callProcedure(const QString& name, ProcedureContext& context, std::vector<db::BoundParam>& params)
{
    ProcedureHandler handler;
    {
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        const auto it = r.handlers.find(key(name));
        if (it != r.handlers.end()) handler = it->second;
    }
    if (!handler)
        throw db::DbError(QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00201: identifier '%1' must be declared\n"
                                         "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored")
                              .arg(name.trimmed().toUpper()),
                          6550);
    handler(context, params);
}

}  // namespace sirol::sim
