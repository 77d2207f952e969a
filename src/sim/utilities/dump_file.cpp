#include "sim/utilities/dump_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "common/error.h"

namespace sirol::sim::utilities {

namespace {

const QByteArray kMagic = "SIROL-DEMO-EXPORT";

QJsonValue toJson(const db::Value& v)
{
    switch (v.kind()) {
    case db::Value::Kind::Null: return QJsonValue::Null;
    case db::Value::Kind::Text: return v.toString();
    case db::Value::Kind::Number: return QJsonObject{{QStringLiteral("n"), v.exact()}};
    case db::Value::Kind::Date:
        return QJsonObject{{QStringLiteral("d"), v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
    }
    return QJsonValue::Null;
}

[[noreturn]] void damaged() { throw DumpError{QStringLiteral("IMP-00009: abnormal end of export file")}; }

db::Value fromJson(const QJsonValue& j)
{
    if (j.isNull()) return db::Value::null();
    if (j.isString()) return db::Value::text(j.toString());
    if (!j.isObject()) damaged();
    const QJsonObject o = j.toObject();
    if (o.contains(QStringLiteral("n"))) return db::Value::number(o.value(QStringLiteral("n")).toString());
    if (o.contains(QStringLiteral("d"))) {
        const QDateTime d = QDateTime::fromString(o.value(QStringLiteral("d")).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!d.isValid()) damaged();
        return db::Value::date(d);
    }
    damaged();
}

QJsonArray strings(const QStringList& l) { return QJsonArray::fromStringList(l); }
QStringList strings(const QJsonValue& j)
{
    if (!j.isArray()) damaged();
    QStringList out;
    for (const QJsonValue& v : j.toArray()) out << v.toString();
    return out;
}

QJsonArray array(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray()) damaged();
    return v.toArray();
}

QString text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) damaged();
    return v.toString();
}

QByteArray body(const Dump& d)
{
    QJsonArray tables;
    for (const DumpTable& t : d.tables) {
        QJsonArray cols, cons, idx, grants, rows;
        for (const DumpColumn& c : t.columns)
            cols.append(QJsonObject{{"name", c.name}, {"type", c.type}, {"nullable", c.nullable}});
        for (const DumpConstraint& c : t.constraints)
            cons.append(QJsonObject{{"name", c.name}, {"kind", c.kind}, {"columns", strings(c.columns)}});
        for (const DumpIndex& i : t.indexes)
            idx.append(QJsonObject{{"name", i.name}, {"unique", i.unique}, {"columns", strings(i.columns)}});
        for (const DumpGrant& g : t.grants)
            grants.append(QJsonObject{{"grantee", g.grantee}, {"privilege", g.privilege}, {"grantable", g.grantable}});
        for (const auto& r : t.rows) {
            QJsonArray row;
            for (const db::Value& v : r) row.append(toJson(v));
            rows.append(row);
        }
        tables.append(QJsonObject{{"owner", t.owner}, {"name", t.name}, {"columns", cols}, {"constraints", cons},
                                  {"indexes", idx}, {"grants", grants}, {"rows_exported", t.rowsExported}, {"rows", rows}});
    }
    const QJsonObject root{{"exported_by", d.exportedBy}, {"by_dba", d.byDba}, {"mode", d.mode}, {"created", d.created},
                           {"tables", tables}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

}  // namespace

void writeDump(const QString& path, const Dump& dump)
{
    const QByteArray b = body(dump);
    const QByteArray head = kMagic + ' ' + QByteArray::number(Dump::kVersion) + '\n' + "SHA256 "
                            + QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex() + '\n';
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(head) < 0 || f.write(b) < 0 || !f.commit())
        throw Error(QStringLiteral("%1: %2").arg(path, f.errorString()));
}

Dump readDump(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("%1: %2").arg(path, f.errorString()));
    const QByteArray first = f.readLine(256);
    const QList<QByteArray> words = first.trimmed().split(' ');
    bool numbered = false;
    const int version = words.size() == 2 ? words[1].toInt(&numbered) : 0;
    if (words.size() != 2 || words[0] != kMagic || !numbered || version < 1 || version > Dump::kVersion)
        throw DumpError{QStringLiteral("IMP-00010: not a valid export file, header failed verification")};
    const QByteArray sum = f.readLine(256).trimmed();
    const QByteArray b = f.readAll();
    if (!sum.startsWith("SHA256 ") || sum.mid(7) != QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex()) damaged();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(b, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) damaged();
    const QJsonObject root = doc.object();
    Dump d;
    d.exportedBy = text(root, "exported_by");
    d.byDba = root.value(QStringLiteral("by_dba")).toBool();
    d.mode = text(root, "mode");
    d.created = text(root, "created");
    for (const QJsonValue& tv : array(root, "tables")) {
        const QJsonObject t = tv.toObject();
        DumpTable table;
        table.owner = text(t, "owner");
        table.name = text(t, "name");
        for (const QJsonValue& c : array(t, "columns"))
            table.columns.push_back({text(c.toObject(), "name"), text(c.toObject(), "type"),
                                     c.toObject().value(QStringLiteral("nullable")).toBool(true)});
        for (const QJsonValue& c : array(t, "constraints"))
            table.constraints.push_back({c.toObject().value(QStringLiteral("name")).toString(), text(c.toObject(), "kind"),
                                         strings(c.toObject().value(QStringLiteral("columns")))});
        for (const QJsonValue& i : array(t, "indexes"))
            table.indexes.push_back({text(i.toObject(), "name"), i.toObject().value(QStringLiteral("unique")).toBool(),
                                     strings(i.toObject().value(QStringLiteral("columns")))});
        for (const QJsonValue& g : array(t, "grants"))
            table.grants.push_back({text(g.toObject(), "grantee"), text(g.toObject(), "privilege"),
                                    g.toObject().value(QStringLiteral("grantable")).toBool()});
        table.rowsExported = t.value(QStringLiteral("rows_exported")).toBool(true);
        for (const QJsonValue& r : array(t, "rows")) {
            if (!r.isArray() || r.toArray().size() != static_cast<qsizetype>(table.columns.size())) damaged();
            std::vector<db::Value> row;
            for (const QJsonValue& v : r.toArray()) row.push_back(fromJson(v));
            table.rows.push_back(std::move(row));
        }
        d.tables.push_back(std::move(table));
    }
    return d;
}

}  // namespace sirol::sim::utilities
