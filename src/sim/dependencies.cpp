// The dependencies between the objects of the instance, read from the text
// of its views, synonyms, triggers and stored programs.
#include "sim/dependencies.h"

#include <functional>
#include <map>
#include <set>

#include <QRegularExpression>

#include "sim/catalog.h"
#include "sim/dictionary.h"
#include "sim/row_table.h"
#include "sim/session.h"

namespace sirol::sim {

namespace {

// The text without comments and literals, where a name cannot stand.
QString namesOnly(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (ch == u'-' && next == u'-') {
            while (i < text.size() && text[i] != u'\n') ++i;
            out += u' ';
        } else if (ch == u'/' && next == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? text.size() : end + 1;
            out += u' ';
        } else if (ch == u'\'') {
            for (++i; i < text.size(); ++i)
                if (text[i] == u'\'') {
                    if (i + 1 < text.size() && text[i + 1] == u'\'') ++i;
                    else break;
                }
            out += QStringLiteral("''");
        } else {
            out += ch;
        }
    }
    return out;
}

struct Object {
    QString owner, name, type;
    bool operator<(const Object& o) const { return std::tie(owner, name, type) < std::tie(o.owner, o.name, o.type); }
};

class Dependencies final : public RowTable {
public:
    explicit Dependencies(Connection& c) : c_(c)
    {
        scanCost_ = 1e5;
        scanRows_ = 1000;
    }

    void rows(int, int, sqlite3_value**, std::vector<TableRow>& out) override
    {
        // Every object a name may stand for, by owner and name; a package's declared part over its body.
        std::map<std::pair<QString, QString>, QString> objects;
        auto add = [&](const QString& owner, const QString& name, const QString& type) {
            QString& known = objects[{owner, name}];
            if (known.isEmpty() || known == u"PACKAGE BODY") known = type;
        };
        struct Dependent {
            Object self;
            QString text;
            std::vector<Object> fixed;  // what it rests on besides the names in its text
        };
        std::vector<Dependent> dependents;
        for (const SchemaRef& s : c_.catalog->schemas())
            for (const QStringList& r : c_.catalog->query(
                     QStringLiteral("SELECT type, name, sql FROM %1.sqlite_master WHERE type IN ('table', 'view') "
                                    "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")
                         .arg(quotedName(s.database)))) {
                add(s.owner, r[1], r[0].toUpper());
                if (r[0] == u"view") dependents.push_back({{s.owner, r[1], QStringLiteral("VIEW")}, r[2], {}});
            }
        for (const QStringList& r : c_.catalog->query(QStringLiteral("SELECT SEQUENCE_OWNER, SEQUENCE_NAME FROM SYS.SEQUENCES")))
            add(r[0], r[1], QStringLiteral("SEQUENCE"));
        const Object standard{QStringLiteral("SYS"), QStringLiteral("STANDARD"), QStringLiteral("PACKAGE")};
        for (const QStringList& r : c_.catalog->query(QStringLiteral("SELECT OWNER, OBJECT_NAME, OBJECT_TYPE, SOURCE FROM SYS.PROGRAMS"))) {
            add(r[0], r[1], r[2]);
            Dependent d{{r[0], r[1], r[2]}, r[3], {}};
            d.fixed.push_back(standard);
            if (r[2] == u"PACKAGE BODY") d.fixed.push_back({r[0], r[1], QStringLiteral("PACKAGE")});
            dependents.push_back(std::move(d));
        }
        std::vector<Dependent> synonyms;
        std::map<std::pair<QString, QString>, std::pair<QString, QString>> targets;  // of the synonyms
        for (const QStringList& r : c_.catalog->query(QStringLiteral("SELECT OWNER, SYNONYM_NAME, TABLE_OWNER, TABLE_NAME FROM SYS.SYNONYMS "
                                                                     "WHERE DB_LINK IS NULL OR DB_LINK = ''"))) {
            add(r[0], r[1], QStringLiteral("SYNONYM"));
            targets[{r[0], r[1]}] = {r[2], r[3]};
            Dependent d{{r[0], r[1], QStringLiteral("SYNONYM")}, QString(), {}};
            d.fixed.push_back({r[2], r[3], QString()});
            synonyms.push_back(std::move(d));
        }
        // the supplied packages the instance runs, each with its public synonym
        for (const char* p : {"DBMS_LOB", "DBMS_LOCK", "DBMS_METADATA", "DBMS_OUTPUT", "DBMS_SESSION", "DBMS_SPACE", "DBMS_STATS", "DBMS_XPLAN"}) {
            const QString name = QString::fromLatin1(p);
            add(QStringLiteral("SYS"), name, QStringLiteral("PACKAGE"));
            if (objects.emplace(std::pair{QStringLiteral("PUBLIC"), name}, QStringLiteral("SYNONYM")).second)
                targets[{QStringLiteral("PUBLIC"), name}] = {QStringLiteral("SYS"), name};
        }
        for (const QStringList& r : c_.catalog->query(QStringLiteral("SELECT OWNER, TRIGGER_NAME, TABLE_OWNER, TABLE_NAME, SOURCE FROM SYS.TRIGGERS"))) {
            Dependent d{{r[0], r[1], QStringLiteral("TRIGGER")}, r[4], {}};
            d.fixed.push_back({r[2], r[3], QString()});
            d.fixed.push_back(standard);
            dependents.push_back(std::move(d));
        }
        dependents.insert(dependents.end(), synonyms.begin(), synonyms.end());

        QSet<QString> owners;
        for (const SchemaRef& s : c_.catalog->schemas()) owners.insert(s.owner);
        auto typeOf = [&](const QString& owner, const QString& name) {
            const auto it = objects.find({owner, name});
            return it == objects.end() ? QString() : it->second;
        };
        static const QRegularExpression names(
            QStringLiteral(R"((?<![.:%$#\w"])("(?:[^"]|"")+"|[A-Za-z][\w$#]*)(?:\s*\.\s*("(?:[^"]|"")+"|[A-Za-z][\w$#]*))?)"));
        auto fold = [](const QString& n) { return n.startsWith(u'"') ? n.mid(1, n.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")) : n.toUpper(); };
        for (const Dependent& d : dependents) {
            std::set<Object> refs;
            // a name reached through a synonym rests on what the synonym stands for too
            std::function<bool(const QString&, const QString&, int)> resolve = [&](const QString& owner, const QString& name, int hops) {
                const QString type = typeOf(owner, name);
                if (type.isEmpty() || (owner == d.self.owner && name == d.self.name)) return false;
                refs.insert({owner, name, type});
                if (const auto t = targets.find({owner, name}); type == u"SYNONYM" && t != targets.end() && hops < 8)
                    resolve(t->second.first, t->second.second, hops + 1);
                return true;
            };
            auto refer = [&](const QString& owner, const QString& name) { return resolve(owner, name, 0); };
            for (const Object& f : d.fixed) {
                if (f.type.isEmpty()) refer(f.owner, f.name);
                else refs.insert(f);
            }
            auto it = names.globalMatch(namesOnly(d.text));
            while (it.hasNext()) {
                const auto m = it.next();
                const QString first = fold(m.captured(1)), second = m.captured(2).isEmpty() ? QString() : fold(m.captured(2));
                // owner.object, else an object of the dependent's owner, else a public synonym
                if (!second.isEmpty() && owners.contains(first) && refer(first, second)) continue;
                if (refer(d.self.owner, first)) continue;
                refer(QStringLiteral("PUBLIC"), first);
            }
            for (const Object& r : refs)
                out.push_back({d.self.owner, d.self.name, d.self.type, r.owner, r.name, r.type, TableCell{}, QStringLiteral("HARD")});
        }
    }

private:
    Connection& c_;
};

}  // namespace

void registerDependencies(Connection& c)
{
    registerRowTable(c.db, "ORA$DEPENDENCIES",
                     "CREATE TABLE x(OWNER VARCHAR2, NAME VARCHAR2, TYPE VARCHAR2, REFERENCED_OWNER VARCHAR2, REFERENCED_NAME VARCHAR2, "
                     "REFERENCED_TYPE VARCHAR2, REFERENCED_LINK_NAME VARCHAR2, DEPENDENCY_TYPE VARCHAR2)",
                     std::make_unique<Dependencies>(c));
}

DictionaryView dependencyView()
{
    return {QStringLiteral("ALL_DEPENDENCIES"),
            QStringLiteral("SELECT OWNER, NAME, TYPE, REFERENCED_OWNER, REFERENCED_NAME, REFERENCED_TYPE, REFERENCED_LINK_NAME, "
                           "DEPENDENCY_TYPE FROM main.\"ORA$DEPENDENCIES\"")};
}

}  // namespace sirol::sim
