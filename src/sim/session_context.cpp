// The dialect layer's view of a session: its columns by table, its date format.
#include <sqlite3.h>

#include "sim/catalog.h"
#include "sim/session.h"

namespace sirol::sim {

Context Connection::context()
{
    Context ctx(user);
    ctx.dateFormat = dateFormat;
    ctx.columns = [this](const QString& owner, const QString& table) {
        std::vector<ColumnType> out;
        if (!catalog) return out;
        QStringList databases;
        if (owner.isEmpty()) databases << QStringLiteral("main") << QStringLiteral("temp");
        else if (const QString d = databaseOf(owner); !d.isEmpty()) databases << d;
        for (const QString& database : databases) {
            for (const QStringList& row : catalog->query(QStringLiteral("SELECT name, type FROM pragma_table_info(?, ?)"), {table, database}))
                out.push_back({row.value(0), row.value(1).toUpper()});
            if (!out.empty()) break;
        }
        return out;
    };
    ctx.tableName = [this](const QString& owner, const QString& table) {
        const QString database = owner.isEmpty() ? QStringLiteral("main") : databaseOf(owner);
        if (!catalog || database.isEmpty() || database.compare(QStringLiteral("SYS"), Qt::CaseInsensitive) == 0) return QString();
        SchemaCatalog* s = catalog->byDatabase(database);
        if (!s) return QString();
        if (s->isView.contains(table)) return table;
        // names by their upper case, read again when the schema has changed
        StoredNames& names = storedNames[s->ref.database];
        if (names.version != s->version) {
            names.version = s->version;
            names.byUpper.clear();
            for (const QString& name : s->objects) names.byUpper.insert(name.toUpper(), name);
        }
        return names.byUpper.value(table.toUpper());
    };
    ctx.queryColumns = [this](const QString& sqliteQuery) {
        std::optional<QStringList> out;
        const Unguarded unguarded(*this);  // only prepared, never run: the statement itself is checked
        const QByteArray text = sqliteQuery.toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &st, nullptr) == SQLITE_OK && st) {
            QStringList names;
            for (int i = 0; i < sqlite3_column_count(st); ++i) names << QString::fromUtf8(sqlite3_column_name(st, i));
            out = names;
        }
        sqlite3_finalize(st);
        return out;
    };
    return ctx;
}

}  // namespace sirol::sim
