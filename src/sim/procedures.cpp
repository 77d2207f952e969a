#include "sim/procedures.h"

#include <map>
#include <mutex>

#include "common/db/error.h"

namespace sirol::sim {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<QString, ProcedureHandler> handlers;
    std::map<QString, bool> dbaOnly;
    std::map<QString, QStringList> formals;
    std::map<QString, db::BoundParam> constants;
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

void registerProcedure(const QString& name, ProcedureHandler handler, bool dbaOnly, const QStringList& formals)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    r.handlers[key(name)] = std::move(handler);
    r.dbaOnly[key(name)] = dbaOnly;
    r.formals[key(name)] = formals;
}

QStringList procedureFormals(const QString& name)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto it = r.formals.find(key(name));
    return it == r.formals.end() ? QStringList() : it->second;
}

void registerPackageConstant(const QString& name, const db::BoundParam& value)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    r.constants[key(name)] = value;
}

std::optional<db::BoundParam> packageConstant(const QString& name)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto it = r.constants.find(key(name));
    if (it == r.constants.end()) return std::nullopt;
    return it->second;
}

ProcedureHandler findProcedure(const QString& name, bool dba)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto it = r.handlers.find(key(name));
    if (it == r.handlers.end() || (!dba && r.dbaOnly[it->first])) return ProcedureHandler();
    return it->second;
}

db::DbError unknownProcedure(const QString& name, int line, int column, bool dba)
{
    QString identifier = name.trimmed().toUpper();
    if (!dba) {
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        if (const auto it = r.dbaOnly.find(key(name)); it != r.dbaOnly.end() && it->second)
            identifier = identifier.left(identifier.lastIndexOf(u'.'));
    }
    const QString at = QStringLiteral("ORA-06550: line %1, column %2:\n").arg(line).arg(column);
    return db::DbError(at + QStringLiteral("PLS-00201: identifier '%1' must be declared\n").arg(identifier) + at
                           + QStringLiteral("PL/SQL: Statement ignored"),
                       6550);
}

}  // namespace sirol::sim
