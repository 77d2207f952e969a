// The dialect layer's view of a session: its columns by table, its date format.
#include <sqlite3.h>

#include "sim/partitions.h"
#include "sim/catalog.h"
#include "sim/dialect_rules.h"
#include "sim/errors.h"
#include "sim/rights.h"
#include "sim/session.h"
#include "sim/temporary_tables.h"

namespace sirol::sim {

Context Connection::context()
{
    Context ctx(user);
    ctx.currentSchema = currentSchema;
    ctx.dateFormat = dateFormat;
    ctx.packageFunctions = packageFunctions;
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
    ctx.partitionRows = [this](const QString& owner, const QString& table, const QString& partition) {
        return partitionCondition(*this, owner.isEmpty() ? user : owner, table, partition);
    };
    ctx.queryColumns = [this](const QString& sqliteQuery) {
        // Prepared, never run, under the login's rights as the statement will
        // be, so that its errors tell no more than the statement's would.
        refreshRights(*this);
        kind = StatementKind::Query;
        denied = hidden = altering = false;
        unknownFunction.clear();
        viaViews.clear();
        countedTables.clear();
        qualifiers.clear();
        const std::vector<Token> tokens = tokenize(sqliteQuery);
        for (size_t i = 0; i + 1 < tokens.size(); ++i)
            if (tokens[i + 1].kind == TokenKind::Dot && (tokens[i].kind == TokenKind::Word || tokens[i].kind == TokenKind::Quoted))
                qualifiers << unquoted(tokens[i]).toUpper();
        const QByteArray text = sqliteQuery.toUtf8();
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &st, nullptr);
        if (rc != SQLITE_OK || !st) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            const int offset = sqlite3_error_offset(db);
            sqlite3_finalize(st);
            throw oracleError(*this, rc, message, text, offset);
        }
        QStringList names;
        for (int i = 0; i < sqlite3_column_count(st); ++i) names << QString::fromUtf8(sqlite3_column_name(st, i));
        sqlite3_finalize(st);
        return names;
    };
    ctx.sessionTemporary = [this](const QString& table) { return isTemporaryCopy(*this, table); };
    return ctx;
}

}  // namespace sirol::sim
