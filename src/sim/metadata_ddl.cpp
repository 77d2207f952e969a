// DBMS_METADATA.GET_DDL: an object's DDL rebuilt from the dictionary, in
// the layout of Oracle's metadata API (its default transform parameters:
// storage and tablespace clauses, constraints inline, no terminator).
#include "sim/partitions.h"
#include "sim/metadata_ddl.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/catalog.h"
#include "sim/constraints.h"
#include "sim/dictionary.h"
#include "sim/function_support.h"
#include "sim/seed.h"
#include "sim/session.h"

namespace sirol::sim {

using db::DbError;

namespace {

QString q(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }
QString qq(const QString& owner, const QString& name) { return q(owner) + u'.' + q(name); }

// The column list of a key, quoted: ("A", "B").
QString columnList(const QStringList& columns)
{
    QStringList out;
    for (const QString& c : columns) out << q(c);
    return u'(' + out.join(QStringLiteral(", ")) + u')';
}

struct NotFound {};

class Builder {
public:
    Builder(Connection& c, const std::vector<SeedUser>& users) : c_(c), users_(users) {}

    QString ddl(const QString& type, const QString& name, const QString& owner);

private:
    std::vector<QStringList> rows(const QString& sql, const QStringList& binds) { return c_.catalog->query(sql, binds); }
    QString one(const QString& sql, const QStringList& binds)
    {
        const auto r = rows(sql, binds);
        return r.empty() ? QString() : r.front().value(0);
    }

    SchemaCatalog* schema(const QString& owner)
    {
        const QString database = c_.databaseOf(owner);
        return database.isEmpty() ? nullptr : c_.catalog->byDatabase(database);
    }
    QString objectSql(const QString& owner, const QString& name, const char* kind)
    {
        SchemaCatalog* s = schema(owner);
        if (!s) throw NotFound{};
        const QString sql = one(QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = '%2' AND name = ?")
                                    .arg(quotedName(s->ref.database), QLatin1String(kind)),
                                {name});
        if (sql.isEmpty()) throw NotFound{};
        return sql;
    }

    // Where a segment lives and its first extent; a table or index of the
    // demo schemas always has one.
    struct Segment {
        QString tablespace;
        long long initial = 65536;
        bool exists = false;
    };
    Segment segment(const QString& owner, const QString& name, const char* type)
    {
        Segment s;
        const auto r = rows(QStringLiteral("SELECT TABLESPACE_NAME, INITIAL_EXTENT FROM \"ORA$SEGMENTS\" WHERE OWNER = ? AND SEGMENT_NAME = ? "
                                           "AND SEGMENT_TYPE = ?"),
                            {owner, name, QLatin1String(type)});
        if (!r.empty()) {
            s.exists = true;
            s.tablespace = r.front().value(0);
            if (r.front().value(1).toLongLong() > 0) s.initial = r.front().value(1).toLongLong();
        }
        if (s.tablespace.isEmpty()) s.tablespace = owner == u"SYSTEM" ? QStringLiteral("SYSTEM") : QStringLiteral("USERS");
        return s;
    }
    static QString storage(long long initial)
    {
        return QStringLiteral("  STORAGE(INITIAL %1 NEXT 1048576 MINEXTENTS 1 MAXEXTENTS 2147483645\n"
                              "  PCTINCREASE 0 FREELISTS 1 FREELIST GROUPS 1\n"
                              "  BUFFER_POOL DEFAULT FLASH_CACHE DEFAULT CELL_FLASH_CACHE DEFAULT)\n")
            .arg(initial);
    }
    // The physical attributes of an index, as after USING INDEX.
    QString indexAttributes(const QString& owner, const QString& index)
    {
        const Segment s = segment(owner, index, "INDEX");
        return QStringLiteral("PCTFREE 10 INITRANS 2 MAXTRANS 255 COMPUTE STATISTICS \n") + storage(s.initial)
               + QStringLiteral("  TABLESPACE %1").arg(q(s.tablespace));
    }

    static QString columnType(const QString& declared, bool charSemantics);
    QString constraintClause(const QString& owner, const QString& table, const TableDefinition& def, const ConstraintDefinition& k);
    QString table(const QString& owner, const QString& name);
    QString constraint(const QString& owner, const QString& name, bool reference);
    QString index(const QString& owner, const QString& name);
    QString view(const QString& owner, const QString& name);
    QString sequence(const QString& owner, const QString& name);
    QString synonym(const QString& owner, const QString& name);
    QString program(const QString& owner, const QString& name, const QString& type, bool withBody = true);
    QString trigger(const QString& owner, const QString& name);
    QString user(const QString& name);
    QString tablespace(const QString& name);

public:
    // The DDL of what depends on a table, or of what a user was granted; empty when there is none.
    QString dependent(const QString& type, const QString& owner, const QString& table);
    QString granted(const QString& type, const QString& grantee);

private:

    Connection& c_;
    const std::vector<SeedUser>& users_;
};

QString Builder::columnType(const QString& declared, bool charSemantics)
{
    const OracleType t = oracleType(declared);
    if (t.name == u"NUMBER") {
        if (t.precision < 0) return t.scale < 0 ? t.name : QStringLiteral("NUMBER(*,%1)").arg(t.scale);
        return QStringLiteral("NUMBER(%1,%2)").arg(t.precision).arg(t.scale);
    }
    if (t.name == u"FLOAT") return QStringLiteral("FLOAT(%1)").arg(t.precision);
    if (t.name == u"VARCHAR2" || t.name == u"CHAR")
        return QStringLiteral("%1(%2%3)").arg(t.name).arg(t.length).arg(charSemantics ? QStringLiteral(" CHAR") : QString());
    if (t.name == u"NVARCHAR2" || t.name == u"NCHAR" || t.name == u"RAW") return QStringLiteral("%1(%2)").arg(t.name).arg(t.length);
    if (t.name.startsWith(QStringLiteral("TIMESTAMP("))) return QStringLiteral("TIMESTAMP (%1)").arg(t.scale);
    return t.name;
}

// A DEFAULT as it was written in Oracle SQL: the instance's own function
// names go back to Oracle's.
QString oracleDefault(QString text)
{
    text = text.trimmed();
    while (text.startsWith(u'(') && text.endsWith(u')')) text = text.mid(1, text.size() - 2).trimmed();
    static const QRegularExpression sysdate(QStringLiteral("\\bORA_SYSDATE\\(\\)"), QRegularExpression::CaseInsensitiveOption);
    text.replace(sysdate, QStringLiteral("SYSDATE"));
    return text;
}

bool generatedName(const QString& name) { return name.startsWith(QStringLiteral("SYS_C")); }

QString Builder::constraintClause(const QString& owner, const QString& table, const TableDefinition& def, const ConstraintDefinition& k)
{
    using Kind = ConstraintDefinition::Kind;
    const QString name = k.name.toUpper();
    QString out = generatedName(name) ? QString() : QStringLiteral("CONSTRAINT %1 ").arg(q(name));
    const QString state = k.enabled ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE");
    switch (k.kind) {
    case Kind::PrimaryKey:
    case Kind::Unique:
        out += (k.kind == Kind::PrimaryKey ? QStringLiteral("PRIMARY KEY ") : QStringLiteral("UNIQUE ")) + columnList(k.columns);
        if (k.enabled) out += QStringLiteral("\n  USING INDEX ") + indexAttributes(owner, name) + u' ';
        return out + u' ' + state;
    case Kind::Check:
        return out + QStringLiteral("CHECK (%1) %2").arg(k.searchCondition(), state);
    case Kind::NotNull:
        return out + QStringLiteral("NOT NULL ") + state;
    case Kind::Foreign: {
        QStringList parentColumns = k.refColumns;
        QString parent = k.refTable;
        if (parentColumns.isEmpty()) {
            const ConstraintDefinition* key = nullptr;
            std::optional<TableDefinition> p;
            if (parent.compare(table, Qt::CaseInsensitive) == 0) key = def.primaryKey();
            else if (SchemaCatalog* s = schema(owner)) {
                const QString sql = one(QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND upper(name) = upper(?)")
                                            .arg(quotedName(s->ref.database)),
                                        {parent});
                p = parseTable(sql);
                if (p) key = p->primaryKey();
            }
            if (key) parentColumns = key->columns;
        }
        for (QString& col : parentColumns) col = col.toUpper();
        out += QStringLiteral("FOREIGN KEY %1\n\t  REFERENCES %2 %3").arg(columnList(k.columns), qq(owner, parent.toUpper()), columnList(parentColumns));
        if (!k.onDelete.isEmpty()) out += QStringLiteral(" ON DELETE ") + k.onDelete;
        return out + u' ' + state;
    }
    }
    return out;
}

QString Builder::table(const QString& owner, const QString& name)
{
    SchemaCatalog* s = schema(owner);
    if (!s || !s->isView.contains(name) || s->isView.value(name)) throw NotFound{};
    const std::optional<TableDefinition> def = parseTable(objectSql(owner, name, "table"));
    if (!def) throw NotFound{};
    using Kind = ConstraintDefinition::Kind;
    QStringList items;
    for (const ColumnDefinition& col : def->columns) {
        QString line = q(col.name.toUpper()) + u' ' + columnType(col.type, col.charSemantics);
        if (!col.defaultText.isEmpty()) line += QStringLiteral(" DEFAULT ") + oracleDefault(col.defaultText);
        for (const ConstraintDefinition& k : def->constraints)
            if (k.kind == Kind::NotNull && !k.name.startsWith(QStringLiteral("ORA$")) && k.columns.size() == 1
                && k.columns.front().compare(col.name, Qt::CaseInsensitive) == 0)
                line += u' ' + constraintClause(owner, name, *def, k);
        items << line;
    }
    // keys and checks as declared, the references after them
    for (bool references : {false, true})
        for (const ConstraintDefinition& k : def->constraints)
            if (k.kind != Kind::NotNull && (k.kind == Kind::Foreign) == references) items << u' ' + constraintClause(owner, name, *def, k);
    const Segment seg = segment(owner, name, "TABLE");
    QString out = QStringLiteral("\n  CREATE TABLE %1 \n   (\t").arg(qq(owner, name)) + items.join(QStringLiteral(", \n\t"));
    out += QStringLiteral("\n   ) SEGMENT CREATION %1 \n  PCTFREE 10 PCTUSED 40 INITRANS 1 MAXTRANS 255 \n NOCOMPRESS LOGGING\n")
               .arg(seg.exists ? QStringLiteral("IMMEDIATE") : QStringLiteral("DEFERRED"));
    if (seg.exists) out += storage(seg.initial);
    return out + QStringLiteral("  TABLESPACE %1 ").arg(q(seg.tablespace)) + partitionDdl(c_, owner, name);
}

// A constraint on its own, as ALTER TABLE ... ADD: CONSTRAINT for keys and
// checks, REF_CONSTRAINT for foreign keys.
QString Builder::constraint(const QString& owner, const QString& name, bool reference)
{
    const QString table = one(QStringLiteral("SELECT TABLE_NAME FROM \"ORA$CONSTRAINTS\" WHERE OWNER = ? AND CONSTRAINT_NAME = ?"), {owner, name});
    if (table.isEmpty()) throw NotFound{};
    const std::optional<TableDefinition> def = parseTable(objectSql(owner, table, "table"));
    if (!def) throw NotFound{};
    for (const ConstraintDefinition& k : def->constraints) {
        if (k.name.toUpper() != name) continue;
        if ((k.kind == ConstraintDefinition::Kind::Foreign) != reference) throw NotFound{};
        const QString target = qq(owner, table);
        QString clause = constraintClause(owner, table, *def, k);
        if (k.kind == ConstraintDefinition::Kind::NotNull)
            return QStringLiteral("\n  ALTER TABLE %1 MODIFY (%2 %3)").arg(target, q(k.columns.value(0).toUpper()), clause);
        if (generatedName(name)) clause = QStringLiteral("CONSTRAINT %1 ").arg(q(name)) + clause;
        return QStringLiteral("\n  ALTER TABLE %1 ADD %2").arg(target, clause);
    }
    throw NotFound{};
}

QString Builder::index(const QString& owner, const QString& name)
{
    const auto r = rows(QStringLiteral("SELECT TABLE_OWNER, TABLE_NAME, UNIQUENESS FROM \"ORA$INDEXES\" WHERE OWNER = ? AND INDEX_NAME = ?"),
                        {owner, name});
    if (r.empty()) throw NotFound{};
    QStringList columns;
    for (const QStringList& row : rows(QStringLiteral("SELECT COLUMN_NAME FROM \"ORA$IND_COLUMNS\" WHERE INDEX_OWNER = ? AND INDEX_NAME = ? "
                                                      "ORDER BY COLUMN_POSITION"),
                                       {owner, name}))
        columns << row.value(0);
    const bool unique = r.front().value(2) == u"UNIQUE";
    return QStringLiteral("\n  CREATE %1INDEX %2 ON %3 %4 \n  ")
               .arg(unique ? QStringLiteral("UNIQUE ") : QString(), qq(owner, name), qq(r.front().value(0), r.front().value(1)),
                    columnList(columns))
           + indexAttributes(owner, name) + u' ';
}

QString Builder::view(const QString& owner, const QString& name)
{
    SchemaCatalog* s = schema(owner);
    if (!s || !s->isView.value(name, false)) throw NotFound{};
    const QString sql = objectSql(owner, name, "view");
    static const QRegularExpression as(QStringLiteral("\\sAS\\s"), QRegularExpression::CaseInsensitiveOption);
    const auto m = as.match(sql);
    const QString text = m.hasMatch() ? sql.mid(m.capturedEnd()).trimmed() : sql;
    QStringList columns;
    for (const Catalog::Column& col : c_.catalog->columns(*s, name)) columns << col.name.toUpper();
    return QStringLiteral("\n  CREATE OR REPLACE FORCE EDITIONABLE VIEW %1 %2 AS \n  %3").arg(qq(owner, name), columnList(columns), text);
}

QString Builder::sequence(const QString& owner, const QString& name)
{
    const auto r = rows(QStringLiteral("SELECT MIN_VALUE, MAX_VALUE, INCREMENT_BY, CYCLE_FLAG, ORDER_FLAG, CACHE_SIZE, LAST_NUMBER "
                                       "FROM SYS.SEQUENCES WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"),
                        {owner, name});
    if (r.empty()) throw NotFound{};
    const QStringList& v = r.front();
    const long long cache = v.value(5).toLongLong();
    return QStringLiteral("\n   CREATE SEQUENCE  %1  MINVALUE %2 MAXVALUE %3 INCREMENT BY %4 START WITH %5 %6%7  %8  NOKEEP  NOSCALE  GLOBAL ")
        .arg(qq(owner, name), v.value(0), v.value(1), v.value(2), v.value(6),
             cache > 1 ? QStringLiteral("CACHE %1 ").arg(cache) : QStringLiteral("NOCACHE  "),
             v.value(4) == u"Y" ? QStringLiteral("ORDER") : QStringLiteral("NOORDER"),
             v.value(3) == u"Y" ? QStringLiteral("CYCLE") : QStringLiteral("NOCYCLE"));
}

QString Builder::synonym(const QString& owner, const QString& name)
{
    const auto r = rows(QStringLiteral("SELECT TABLE_OWNER, TABLE_NAME, DB_LINK FROM SYS.SYNONYMS WHERE OWNER = ? AND SYNONYM_NAME = ?"),
                        {owner, name});
    if (r.empty()) throw NotFound{};
    const QString link = r.front().value(2).isEmpty() ? QString() : u'@' + q(r.front().value(2));
    if (owner == u"PUBLIC")
        return QStringLiteral("\n  CREATE OR REPLACE PUBLIC SYNONYM %1 FOR %2%3").arg(q(name), qq(r.front().value(0), r.front().value(1)), link);
    return QStringLiteral("\n  CREATE OR REPLACE EDITIONABLE SYNONYM %1 FOR %2%3").arg(qq(owner, name), qq(r.front().value(0), r.front().value(1)), link);
}

// The stored text of a program from its kind on, the name written as "OWNER"."NAME".
QString sourceAfterName(const QString& source, const QString& type, const QString& owner, const QString& name)
{
    // CREATE [OR REPLACE] [EDITIONABLE|NONEDITIONABLE] kind [owner.]name
    static const QRegularExpression head(
        QStringLiteral("^\\s*CREATE\\s+(?:OR\\s+REPLACE\\s+)?(?:(?:NON)?EDITIONABLE\\s+)?(?:PACKAGE\\s+BODY|PACKAGE|PROCEDURE|FUNCTION|TRIGGER|TYPE\\s+BODY|TYPE)"
                       "\\s+(?:(?:\"[^\"]+\"|[A-Za-z][A-Za-z0-9_$#]*)\\s*\\.\\s*)?(?:\"[^\"]+\"|[A-Za-z][A-Za-z0-9_$#]*)[ \\t]*"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = head.match(source);
    const QString rest = m.hasMatch() ? source.mid(m.capturedEnd()) : source;
    return QStringLiteral("\n  CREATE OR REPLACE EDITIONABLE %1 %2 %3").arg(type, qq(owner, name), rest);
}

QString Builder::program(const QString& owner, const QString& name, const QString& type, bool withBody)
{
    const auto source = [&](const QString& kind) {
        return rows(QStringLiteral("SELECT SOURCE FROM SYS.PROGRAMS WHERE OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE = ?"), {owner, name, kind});
    };
    if (type == u"PACKAGE") {
        // the package's declarations, then its body when it has one
        const auto declared = source(QStringLiteral("PACKAGE"));
        if (declared.empty()) throw NotFound{};
        QString out = sourceAfterName(declared.front().value(0), type, owner, name);
        const auto body = withBody ? source(QStringLiteral("PACKAGE BODY")) : std::vector<QStringList>{};
        if (!body.empty()) out += u'\n' + sourceAfterName(body.front().value(0), QStringLiteral("PACKAGE BODY"), owner, name);
        return out;
    }
    const auto r = source(type);
    if (r.empty()) throw NotFound{};
    return sourceAfterName(r.front().value(0), type, owner, name);
}

QString Builder::trigger(const QString& owner, const QString& name)
{
    const auto r = rows(QStringLiteral("SELECT SOURCE FROM SYS.TRIGGERS WHERE OWNER = ? AND TRIGGER_NAME = ?"), {owner, name});
    if (r.empty()) throw NotFound{};
    QString text = sourceAfterName(r.front().value(0), QStringLiteral("TRIGGER"), owner, name);
    while (text.endsWith(u'\n') || text.endsWith(u' ')) text.chop(1);
    return text + QStringLiteral("\n/\nALTER TRIGGER %1 ENABLE").arg(qq(owner, name));
}

QString Builder::user(const QString& name)
{
    if (one(QStringLiteral("SELECT USERNAME FROM SYS.USERS WHERE USERNAME = ?"), {name}).isEmpty()) throw NotFound{};
    const auto account = rows(QStringLiteral("SELECT coalesce(PASSWORD, ''), coalesce(ACCOUNT_STATUS, 'OPEN'), coalesce(DEFAULT_TABLESPACE, 'USERS'), "
                                             "coalesce(TEMPORARY_TABLESPACE, 'TEMP') FROM SYS.ACCOUNTS WHERE USERNAME = ? "
                                             "AND USERNAME NOT IN (SELECT USERNAME FROM SYS.DROPPED_USERS)"),
                              {name});
    const QStringList a = account.empty() ? QStringList{QString(), QStringLiteral("OPEN"), QStringLiteral("USERS"), QStringLiteral("TEMP")}
                                          : account.front();
    const SeedUser* seed = nullptr;
    for (const SeedUser& u : users_)
        if (u.name == name) seed = &u;
    QString out = QStringLiteral("\n   CREATE USER %1").arg(q(name));
    if (seed && !account.empty() && a[0].isEmpty()) {
        // The verifier Oracle keeps: SHA-1 of the password and a salt, then the salt; never the password itself.
        const QByteArray salt = QCryptographicHash::hash("salt:" + name.toUtf8(), QCryptographicHash::Sha1).left(10);
        const QByteArray hash = QCryptographicHash::hash(seed->password.toUtf8() + salt, QCryptographicHash::Sha1);
        out += QStringLiteral(" IDENTIFIED BY VALUES 'S:%1'").arg(QString::fromLatin1((hash + salt).toHex().toUpper()));
    }
    out += QStringLiteral("\n      DEFAULT TABLESPACE %1\n      TEMPORARY TABLESPACE %2").arg(q(a[2]), q(a[3]));
    if (a[1].contains(QLatin1String("EXPIRED"))) out += QStringLiteral("\n      PASSWORD EXPIRE");
    if (a[1].contains(QLatin1String("LOCKED"))) out += QStringLiteral("\n      ACCOUNT LOCK");
    return out;
}

QString Builder::tablespace(const QString& name)
{
    const auto t = rows(QStringLiteral("SELECT CONTENTS, SEGMENT_SPACE_MANAGEMENT, ALLOCATION_TYPE FROM SYS.STORAGE_TABLESPACES "
                                       "WHERE TABLESPACE_NAME = ?"),
                        {name});
    if (t.empty()) throw NotFound{};
    const QString contents = t.front().value(0);
    const bool temporary = contents == u"TEMPORARY";
    QStringList files;
    for (const QStringList& f : rows(QStringLiteral("SELECT FILE_NAME, BYTES FROM SYS.STORAGE_FILES WHERE TABLESPACE_NAME = ? ORDER BY FILE_ID"),
                                     {name}))
        files << QStringLiteral("  '%1' SIZE %2").arg(QString(f.value(0)).replace(u'\'', QStringLiteral("''")), f.value(1));
    const QString allocation = t.front().value(2) == u"UNIFORM" ? QStringLiteral("UNIFORM SIZE 1048576") : QStringLiteral("AUTOALLOCATE");
    if (temporary)
        return QStringLiteral("\n  CREATE TEMPORARY TABLESPACE %1 TEMPFILE \n%2\n  EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1048576")
            .arg(q(name), files.join(QStringLiteral(",\n")));
    if (contents == u"UNDO")
        return QStringLiteral("\n  CREATE UNDO TABLESPACE %1 DATAFILE \n%2\n  BLOCKSIZE 8192\n  EXTENT MANAGEMENT LOCAL %3")
            .arg(q(name), files.join(QStringLiteral(",\n")), allocation);
    return QStringLiteral("\n  CREATE TABLESPACE %1 DATAFILE \n%2\n  LOGGING ONLINE PERMANENT BLOCKSIZE 8192\n"
                          "  EXTENT MANAGEMENT LOCAL %3 DEFAULT \n NOCOMPRESS  SEGMENT SPACE MANAGEMENT %4")
        .arg(q(name), files.join(QStringLiteral(",\n")), allocation, t.front().value(1));
}

QString Builder::dependent(const QString& type, const QString& owner, const QString& table)
{
    SchemaCatalog* s = schema(owner);
    if (!s || !s->isView.contains(table)) throw NotFound{};
    QString out;
    if (type == u"INDEX") {
        for (const QStringList& r : rows(QStringLiteral("SELECT INDEX_NAME FROM \"ORA$INDEXES\" WHERE OWNER = ? AND TABLE_NAME = ?"), {owner, table}))
            out += index(owner, r.value(0));
    } else if (type == u"TRIGGER") {
        for (const QStringList& r : rows(QStringLiteral("SELECT OWNER, TRIGGER_NAME FROM SYS.TRIGGERS WHERE TABLE_OWNER = ? AND TABLE_NAME = ? "
                                                        "ORDER BY TRIGGER_NAME"),
                                         {owner, table}))
            out += trigger(r.value(0), r.value(1));
    } else if (type == u"CONSTRAINT" || type == u"REF_CONSTRAINT") {
        const std::optional<TableDefinition> def = parseTable(objectSql(owner, table, "table"));
        if (def)
            for (const ConstraintDefinition& k : def->constraints)
                if (k.kind != ConstraintDefinition::Kind::NotNull && (k.kind == ConstraintDefinition::Kind::Foreign) == (type == u"REF_CONSTRAINT"))
                    out += constraint(owner, k.name.toUpper(), type == u"REF_CONSTRAINT");
    } else if (type == u"OBJECT_GRANT") {
        for (const QStringList& r : rows(QStringLiteral("SELECT PRIVILEGE, GRANTEE, GRANTABLE FROM SYS.TAB_PRIVS WHERE OWNER = ? AND TABLE_NAME = ? "
                                                        "ORDER BY GRANTEE, PRIVILEGE"),
                                         {owner, table}))
            out += QStringLiteral("\n  GRANT %1 ON %2 TO %3%4").arg(r.value(0), qq(owner, table), q(r.value(1)),
                                                                 r.value(2) == u"YES" ? QStringLiteral(" WITH GRANT OPTION") : QString());
    } else if (type == u"COMMENT") {
        for (const QStringList& r : rows(QStringLiteral("SELECT COLUMN_NAME, COMMENTS FROM SYS.COMMENTS WHERE OWNER = ? AND TABLE_NAME = ? "
                                                        "ORDER BY COLUMN_NAME <> '', rowid"),
                                         {owner, table})) {
            const QString text = QString(r.value(1)).replace(u'\'', QStringLiteral("''"));
            out += r.value(0).isEmpty() ? QStringLiteral("\n   COMMENT ON TABLE %1  IS '%2'").arg(qq(owner, table), text)
                                        : QStringLiteral("\n   COMMENT ON COLUMN %1.%2 IS '%3'").arg(qq(owner, table), q(r.value(0)), text);
        }
    } else {
        throw NotFound{};
    }
    return out;
}

QString Builder::granted(const QString& type, const QString& grantee)
{
    QString out;
    if (type == u"SYSTEM_GRANT") {
        for (const QStringList& r : rows(QStringLiteral("SELECT PRIVILEGE, ADMIN_OPTION FROM SYS.SYS_PRIVS WHERE GRANTEE = ? ORDER BY PRIVILEGE"), {grantee}))
            out += QStringLiteral("\n  GRANT %1 TO %2%3").arg(r.value(0), q(grantee), r.value(1) == u"YES" ? QStringLiteral(" WITH ADMIN OPTION") : QString());
    } else if (type == u"ROLE_GRANT") {
        for (const QStringList& r : rows(QStringLiteral("SELECT GRANTED_ROLE, ADMIN_OPTION FROM SYS.ROLE_PRIVS WHERE GRANTEE = ? ORDER BY GRANTED_ROLE"),
                                         {grantee}))
            out += QStringLiteral("\n   GRANT %1 TO %2%3").arg(q(r.value(0)), q(grantee), r.value(1) == u"YES" ? QStringLiteral(" WITH ADMIN OPTION") : QString());
    } else if (type == u"OBJECT_GRANT") {
        for (const QStringList& r : rows(QStringLiteral("SELECT PRIVILEGE, OWNER, TABLE_NAME, GRANTABLE FROM SYS.TAB_PRIVS WHERE GRANTEE = ? "
                                                        "ORDER BY OWNER, TABLE_NAME, PRIVILEGE"),
                                         {grantee}))
            out += QStringLiteral("\n  GRANT %1 ON %2 TO %3%4").arg(r.value(0), qq(r.value(1), r.value(2)), q(grantee),
                                                                 r.value(3) == u"YES" ? QStringLiteral(" WITH GRANT OPTION") : QString());
    } else {
        throw NotFound{};
    }
    return out;
}

QString Builder::ddl(const QString& type, const QString& name, const QString& owner)
{
    if (type == u"TABLE") return table(owner, name);
    if (type == u"INDEX") return index(owner, name);
    if (type == u"VIEW") return view(owner, name);
    if (type == u"SEQUENCE") return sequence(owner, name);
    if (type == u"SYNONYM") return synonym(owner, name);
    if (type == u"PROCEDURE" || type == u"FUNCTION" || type == u"PACKAGE") return program(owner, name, type);
    if (type == u"PACKAGE_SPEC") return program(owner, name, QStringLiteral("PACKAGE"), false);
    if (type == u"PACKAGE_BODY") return program(owner, name, QStringLiteral("PACKAGE BODY"));
    if (type == u"TRIGGER") return trigger(owner, name);
    if (type == u"CONSTRAINT" || type == u"REF_CONSTRAINT") return constraint(owner, name, type == u"REF_CONSTRAINT");
    if (type == u"USER") return user(name);
    if (type == u"TABLESPACE") return tablespace(name);
    throw NotFound{};
}

bool knownType(const QString& type)
{
    static const QStringList types = {"TABLE", "INDEX", "VIEW", "SEQUENCE", "SYNONYM", "PROCEDURE", "FUNCTION", "PACKAGE",
                                      "PACKAGE_SPEC", "PACKAGE_BODY", "TRIGGER", "CONSTRAINT", "REF_CONSTRAINT", "USER", "TABLESPACE",
                                      "TYPE", "TYPE_SPEC", "TYPE_BODY", "MATERIALIZED_VIEW", "DB_LINK", "CLUSTER", "ROLE",
                                      "DIRECTORY", "JOB", "PROFILE", "LIBRARY", "CONTEXT"};
    return types.contains(type);
}

DbError notFoundOfType(const QString& type) { return DbError::ora(31608, QStringLiteral("specified object of type %1 not found").arg(type)); }

struct FunctionData {
    Connection* c;
    std::vector<SeedUser> users;
};

// The call's DDL as its text, or the package's error.
template <typename Ddl>
void answer(sqlite3_context* ctx, Ddl ddl)
{
    try {
        resultText(ctx, ddl(*static_cast<FunctionData*>(sqlite3_user_data(ctx))));
    } catch (const DbError& e) {
        const QByteArray m = e.description().toUtf8();
        sqlite3_result_error(ctx, m.constData(), static_cast<int>(m.size()));
    }
}

QString argument(int argc, sqlite3_value** argv, int i) { return i < argc ? textOf(argv[i]) : QString(); }

void fnGetDdl(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    answer(ctx, [&](FunctionData& d) { return objectDdl(*d.c, d.users, textOf(argv[0]), textOf(argv[1]), argument(argc, argv, 2)); });
}

void fnGetDependentDdl(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    answer(ctx, [&](FunctionData& d) { return dependentDdl(*d.c, textOf(argv[0]), textOf(argv[1]), argument(argc, argv, 2)); });
}

void fnGetGrantedDdl(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    answer(ctx, [&](FunctionData& d) { return grantedDdl(*d.c, textOf(argv[0]), argument(argc, argv, 1)); });
}

}  // namespace

QString dependentDdl(Connection& c, const QString& type, const QString& table, QString schema)
{
    static const QStringList types = {"INDEX", "TRIGGER", "CONSTRAINT", "REF_CONSTRAINT", "OBJECT_GRANT", "COMMENT"};
    if (!types.contains(type))
        throw DbError::ora(31600, QStringLiteral("invalid input value %1 for parameter OBJECT_TYPE in function GET_DEPENDENT_DDL").arg(type));
    if (schema.isEmpty()) schema = c.user;
    const bool catalogRights = readsDictionary(c);
    QString out;
    try {
        if (catalogRights || schema == c.user) out = Builder(c, {}).dependent(type, schema, table);
    } catch (const NotFound&) {
    }
    if (out.isEmpty()) throw notFoundOfType(type);
    return out;
}

QString grantedDdl(Connection& c, const QString& type, QString grantee)
{
    static const QStringList types = {"SYSTEM_GRANT", "ROLE_GRANT", "OBJECT_GRANT"};
    if (!types.contains(type))
        throw DbError::ora(31600, QStringLiteral("invalid input value %1 for parameter OBJECT_TYPE in function GET_GRANTED_DDL").arg(type));
    if (grantee.isEmpty()) grantee = c.user;
    const bool catalogRights = readsDictionary(c);
    const QString out = catalogRights || grantee == c.user ? Builder(c, {}).granted(type, grantee) : QString();
    if (out.isEmpty()) throw notFoundOfType(type);
    return out;
}

QString objectDdl(Connection& c, const std::vector<SeedUser>& users, const QString& type, const QString& name, QString schema)
{
    if (!knownType(type))
        throw DbError::ora(31600, QStringLiteral("invalid input value %1 for parameter OBJECT_TYPE in function GET_DDL").arg(type));
    const bool global = type == u"USER" || type == u"TABLESPACE" || type == u"ROLE" || type == u"PROFILE" || type == u"DIRECTORY";
    if (schema.isEmpty()) schema = c.user;
    // Other users' objects, and those of the instance as a whole, need the catalog rights of a DBA.
    const bool catalogRights = readsDictionary(c);
    const DbError notFound = DbError::ora(31603, QStringLiteral("object \"%1\" of type %2 not found in schema \"%3\"")
                                                     .arg(name, type, global ? c.user : schema));
    if (!catalogRights && (global || (schema != c.user && !(type == u"SYNONYM" && schema == u"PUBLIC")))) throw notFound;
    try {
        Builder b(c, users);
        return b.ddl(type, name, schema);
    } catch (const NotFound&) {
        throw notFound;
    }
}

void registerMetadataFunctions(Connection& c, const std::vector<SeedUser>& users)
{
    for (int n = 2; n <= 6; ++n)
        sqlite3_create_function_v2(c.db, "DBMS_METADATA$GET_DDL", n, SQLITE_UTF8, new FunctionData{&c, users}, fnGetDdl, nullptr, nullptr,
                                   [](void* p) { delete static_cast<FunctionData*>(p); });
    for (int n = 2; n <= 5; ++n)
        sqlite3_create_function_v2(c.db, "DBMS_METADATA$GET_DEPENDENT_DDL", n, SQLITE_UTF8, new FunctionData{&c, {}}, fnGetDependentDdl, nullptr,
                                   nullptr, [](void* p) { delete static_cast<FunctionData*>(p); });
    for (int n = 1; n <= 4; ++n)
        sqlite3_create_function_v2(c.db, "DBMS_METADATA$GET_GRANTED_DDL", n, SQLITE_UTF8, new FunctionData{&c, {}}, fnGetGrantedDdl, nullptr,
                                   nullptr, [](void* p) { delete static_cast<FunctionData*>(p); });
}

}  // namespace sirol::sim
