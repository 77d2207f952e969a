#include "sim/explain.h"

#include <cmath>
#include <map>

#include <QRegularExpression>
#include <QStringList>

namespace sirol::sim {

namespace {

struct Op {
    QString operation, options, owner, name, objectType;
    double cost = 0, card = 1, rowBytes = 0;  // rowBytes 0: no bytes shown
    std::vector<Op> children;
};

struct Step {
    QString detail;
    std::vector<const Step*> children;
};

double blocksOf(const PlanSource::Table& t) { return std::max(1.0, std::ceil(t.rows * t.rowBytes / 8192.0)); }

class Builder {
public:
    Builder(const StatementShape& shape, PlanSource& source) : shape_(shape), source_(source) {}

    Op block(const std::vector<const Step*>& items, bool top)
    {
        std::vector<Op> accesses, subqueries;
        std::map<QString, Op> views;
        std::optional<Op> compound;
        bool orderBy = false, groupBy = false, distinct = false;
        QStringList hashed;
        for (const Step* s : items) {
            const QString& d = s->detail;
            if (d.startsWith(QStringLiteral("COMPOUND QUERY")) || d.startsWith(QStringLiteral("MERGE ("))) {
                compound = compoundOf(*s);
            } else if (d.startsWith(QStringLiteral("CO-ROUTINE ")) || d.startsWith(QStringLiteral("MATERIALIZE "))) {
                views[d.section(u' ', 1).trimmed()] = block(s->children, false);
            } else if (d.startsWith(QStringLiteral("SCAN ")) || d.startsWith(QStringLiteral("SEARCH "))) {
                accesses.push_back(access(d, views));
            } else if (d.startsWith(QStringLiteral("MULTI-INDEX OR"))) {
                Op concat{QStringLiteral("CONCATENATION"), {}, {}, {}, {}, 0, 0, 0, {}};
                for (const Step* branch : s->children)
                    for (const Step* leaf : branch->children)
                        if (leaf->detail.startsWith(QStringLiteral("SEARCH ")) || leaf->detail.startsWith(QStringLiteral("SCAN ")))
                            concat.children.push_back(access(leaf->detail, views));
                for (const Op& c : concat.children) {
                    concat.cost += c.cost;
                    concat.card += c.card;
                    concat.rowBytes = c.rowBytes;
                }
                accesses.push_back(concat);
            } else if (d.startsWith(QStringLiteral("USE TEMP B-TREE FOR "))) {
                const QString what = d.mid(20);
                if (what.contains(QStringLiteral("ORDER BY"))) orderBy = true;
                else if (what.contains(QStringLiteral("GROUP BY"))) groupBy = true;
                else if (what.contains(QStringLiteral("DISTINCT"))) distinct = true;
            } else if (d.contains(QStringLiteral("SUBQUERY"))) {
                subqueries.push_back(block(s->children, false));
            } else if (d.startsWith(QStringLiteral("BLOOM FILTER ON "))) {
                hashed << d.section(u' ', 3, 3);
            } else if (d.startsWith(QStringLiteral("USING INDEX ")) && d.contains(QStringLiteral("FOR IN-OPERATOR"))) {
                const PlanSource::Index ix = source_.index(QString(), d.section(u' ', 2, 2));
                subqueries.push_back(Op{QStringLiteral("INDEX"), QStringLiteral("FULL SCAN"), ix.owner, ix.name, QStringLiteral("INDEX"),
                                        1, 1, 0, {}});
            } else if (d == u"SCAN CONSTANT ROW") {
                accesses.push_back(Op{QStringLiteral("TABLE ACCESS"), QStringLiteral("FULL"), QStringLiteral("SYS"),
                                      QStringLiteral("DUAL"), QStringLiteral("TABLE"), 2, 1, 2, {}});
            }
        }
        Op cur;
        if (compound) {
            cur = *compound;
        } else if (accesses.empty()) {
            cur = Op{QStringLiteral("TABLE ACCESS"), QStringLiteral("FULL"), QStringLiteral("SYS"), QStringLiteral("DUAL"),
                     QStringLiteral("TABLE"), 2, 1, 2, {}};
        } else {
            cur = accesses.front();
            for (size_t k = 1; k < accesses.size(); ++k) cur = join(cur, accesses[k], hashed);
        }
        if (!subqueries.empty()) {
            Op filter{QStringLiteral("FILTER"), {}, {}, {}, {}, cur.cost, cur.card, cur.rowBytes, {cur}};
            for (const Op& q : subqueries) {
                filter.cost += q.cost;
                filter.children.push_back(q);
            }
            cur = filter;
        }
        const bool grouped = top && shape_.groupBy;
        if (groupBy || grouped)
            cur = wrap(QStringLiteral("SORT"), groupBy ? QStringLiteral("GROUP BY") : QStringLiteral("GROUP BY NOSORT"), cur,
                       std::max(1.0, std::ceil(std::sqrt(cur.card))), groupBy ? 1 : 0);
        else if (top && shape_.aggregate)
            cur = wrap(QStringLiteral("SORT"), QStringLiteral("AGGREGATE"), cur, 1, 0);
        if (distinct) cur = wrap(QStringLiteral("SORT"), QStringLiteral("UNIQUE"), cur, cur.card, 1);
        if (orderBy) cur = wrap(QStringLiteral("SORT"), QStringLiteral("ORDER BY"), cur, cur.card, 1);
        return cur;
    }

private:
    static Op wrap(const QString& operation, const QString& options, const Op& child, double card, double extraCost)
    {
        return Op{operation, options, {}, {}, {}, child.cost + extraCost, card, child.rowBytes, {child}};
    }

    static Op join(const Op& outer, const Op& inner, const QStringList& hashed)
    {
        const bool hash = inner.options == u"AUTOMATIC" || hashed.contains(inner.name, Qt::CaseInsensitive);
        Op in = inner;
        if (in.options == u"AUTOMATIC") in.options = QStringLiteral("FULL");
        Op j;
        j.children = {outer, in};
        j.rowBytes = outer.rowBytes + in.rowBytes;
        if (hash) {
            j.operation = QStringLiteral("HASH JOIN");
            j.cost = outer.cost + in.cost + 1;
            j.card = std::max(outer.card, in.card);
        } else {
            j.operation = QStringLiteral("NESTED LOOPS");
            j.cost = outer.cost + outer.card * std::max(in.cost, 1.0);
            j.card = outer.card * in.card;
        }
        return j;
    }

    Op compoundOf(const Step& s)
    {
        std::vector<Op> parts;
        QStringList ops;
        for (const Step* c : s.children) {
            parts.push_back(block(c->children, false));
            const QString& d = c->detail;
            ops << (d.startsWith(QStringLiteral("UNION ALL")) ? QStringLiteral("UNION ALL")
                    : d.startsWith(QStringLiteral("UNION"))   ? QStringLiteral("UNION")
                    : d.startsWith(QStringLiteral("EXCEPT"))  ? QStringLiteral("MINUS")
                    : d.startsWith(QStringLiteral("INTERSECT")) ? QStringLiteral("INTERSECTION")
                                                               : QString());
        }
        if (s.detail.startsWith(QStringLiteral("MERGE ("))) {
            const QString op = s.detail.mid(7).chopped(1);
            for (QString& o : ops) o = op == u"EXCEPT" ? QStringLiteral("MINUS") : op == u"INTERSECT" ? QStringLiteral("INTERSECTION") : op;
        }
        if (parts.empty()) return Op{QStringLiteral("UNION-ALL"), {}, {}, {}, {}, 0, 0, 0, {}};
        Op cur = parts.front();
        for (size_t k = 1; k < parts.size(); ++k) {
            const QString& op = ops.value(static_cast<qsizetype>(k));
            if (op == u"UNION ALL" || op == u"UNION") {
                Op all = cur.operation == u"UNION-ALL" ? cur : Op{QStringLiteral("UNION-ALL"), {}, {}, {}, {}, cur.cost, cur.card, cur.rowBytes, {cur}};
                all.children.push_back(parts[k]);
                all.cost += parts[k].cost;
                all.card += parts[k].card;
                cur = all;
                if (op == u"UNION") cur = wrap(QStringLiteral("SORT"), QStringLiteral("UNIQUE"), cur, cur.card, 1);
            } else {
                Op a = wrap(QStringLiteral("SORT"), QStringLiteral("UNIQUE"), cur, cur.card, 1);
                Op b = wrap(QStringLiteral("SORT"), QStringLiteral("UNIQUE"), parts[k], parts[k].card, 1);
                cur = Op{op, {}, {}, {}, {}, a.cost + b.cost, a.card, a.rowBytes, {a, b}};
            }
        }
        return cur;
    }

    Op access(const QString& detail, std::map<QString, Op>& views)
    {
        static const QRegularExpression form(QStringLiteral(
            "^(SCAN|SEARCH) (\\S+)(?: AS \\S+)?(?: USING (COVERING INDEX|INDEX|INTEGER PRIMARY KEY|AUTOMATIC (?:PARTIAL )?COVERING INDEX|AUTOMATIC INDEX)(?: (\\S+))?)?(?: \\((.*)\\))?"));
        const auto m = form.match(detail);
        const QString name = m.captured(2);
        if (const auto v = views.find(name); v != views.end()) {
            Op view{QStringLiteral("VIEW"), {}, {}, {}, QStringLiteral("VIEW"), v->second.cost, v->second.card, v->second.rowBytes, {v->second}};
            return view;
        }
        const PlanSource::Table t = source_.table(name);
        const QString how = m.captured(3);
        QString indexName = m.captured(4);
        if (indexName.startsWith(u'(')) indexName.clear();
        const QString cond = m.captured(5);
        const double rowBytes = std::max(1.0, t.rowBytes);
        Op table{QStringLiteral("TABLE ACCESS"), QStringLiteral("FULL"), t.owner, t.name, QStringLiteral("TABLE"),
                 blocksOf(t) + 1, std::max(1.0, t.rows), rowBytes, {}};
        if (how.isEmpty()) return table;
        if (how.startsWith(QStringLiteral("AUTOMATIC"))) {
            table.options = QStringLiteral("AUTOMATIC");  // becomes the probed side of a hash join
            return table;
        }
        if (how == u"INTEGER PRIMARY KEY") {
            table.options = cond.contains(u'>') || cond.contains(u'<') ? QStringLiteral("BY ROWID RANGE") : QStringLiteral("BY USER ROWID");
            table.cost = 1;
            table.card = cond.contains(u'=') && !table.options.contains(QStringLiteral("RANGE")) ? 1 : std::max(1.0, std::ceil(t.rows * 0.05));
            return table;
        }
        const PlanSource::Index ix = source_.index(name, indexName);
        int equal = 0, range = 0;
        for (const QString& term : cond.split(QStringLiteral(" AND "), Qt::SkipEmptyParts)) {
            if (term.contains(QStringLiteral("=?")) && !term.contains(QStringLiteral(">=")) && !term.contains(QStringLiteral("<="))) ++equal;
            else ++range;
        }
        Op index{QStringLiteral("INDEX"), {}, ix.owner, ix.name, QStringLiteral("INDEX"), 1, 1, 0, {}};
        if (m.captured(1) == u"SCAN") {
            index.options = QStringLiteral("FULL SCAN");
            index.card = std::max(1.0, t.rows);
            index.cost = 1 + std::ceil(t.rows / 200.0);
        } else if (ix.unique && equal >= ix.columns && range == 0) {
            index.options = QStringLiteral("UNIQUE SCAN");
            index.cost = 0;
            index.card = 1;
        } else {
            index.options = QStringLiteral("RANGE SCAN");
            index.card = std::max(1.0, std::round(t.rows * std::pow(0.1, equal) * std::pow(0.05, range > 0 ? 1 : 0)));
            index.cost = 1 + std::ceil(index.card / 200.0);
        }
        if (how == u"COVERING INDEX") {
            index.rowBytes = std::max(1.0, std::round(rowBytes / 3));
            return index;
        }
        table.options = QStringLiteral("BY INDEX ROWID");
        table.card = index.card;
        table.cost = index.cost + (index.options == u"UNIQUE SCAN" ? 1 : index.card);
        table.children = {index};
        return table;
    }

    const StatementShape& shape_;
    PlanSource& source_;
};

long long whole(double d) { return static_cast<long long>(std::llround(std::max(0.0, d))); }

void flatten(const Op& op, std::optional<int> parent, int position, std::vector<PlanRow>& out)
{
    PlanRow r;
    r.operation = op.operation;
    r.options = op.options;
    r.objectOwner = op.owner;
    r.objectName = op.name;
    r.objectType = op.objectType;
    r.id = static_cast<int>(out.size());
    r.parentId = parent;
    r.position = position;
    r.cost = whole(op.cost);
    r.cardinality = std::max(1LL, whole(op.card));
    if (op.rowBytes > 0) r.bytes = whole(op.card * op.rowBytes);
    out.push_back(r);
    const int id = r.id;
    int k = 0;
    for (const Op& c : op.children) flatten(c, id, ++k, out);
}

}  // namespace

std::vector<PlanRow> planRows(const std::vector<QueryPlanStep>& steps, const StatementShape& shape, PlanSource& source)
{
    std::map<int, Step> byId;
    Step root;
    for (const QueryPlanStep& s : steps) byId[s.id].detail = s.detail;
    for (const QueryPlanStep& s : steps) {
        Step* parent = s.parent == 0 || !byId.count(s.parent) ? &root : &byId[s.parent];
        parent->children.push_back(&byId[s.id]);
    }
    Builder builder(shape, source);
    Op body;
    const bool dml = shape.verb != u"SELECT";
    if (dml && root.children.empty()) {
        const PlanSource::Table t = source.table(shape.target);
        body = Op{QStringLiteral("TABLE ACCESS"), QStringLiteral("FULL"), t.owner, t.name, QStringLiteral("TABLE"),
                  blocksOf(t) + 1, std::max(1.0, t.rows), std::max(1.0, t.rowBytes), {}};
    } else {
        body = builder.block(root.children, shape.verb == u"SELECT" || shape.verb == u"INSERT");
    }
    Op top;
    if (shape.verb == u"UPDATE" || shape.verb == u"DELETE") {
        const PlanSource::Table t = source.table(shape.target);
        Op write{shape.verb, {}, t.owner, t.name, {}, body.cost, body.card, body.rowBytes, {body}};
        top = Op{shape.verb + QStringLiteral(" STATEMENT"), {}, {}, {}, {}, body.cost, body.card, body.rowBytes, {write}};
    } else if (shape.verb == u"INSERT" && root.children.empty()) {
        const PlanSource::Table t = source.table(shape.target);
        top = Op{QStringLiteral("INSERT STATEMENT"), {}, {}, {}, {}, 1, 1, std::max(1.0, t.rowBytes), {}};
    } else {
        top = Op{shape.verb + QStringLiteral(" STATEMENT"), {}, {}, {}, {}, body.cost, body.card, body.rowBytes, {body}};
    }
    std::vector<PlanRow> out;
    flatten(top, std::nullopt, 0, out);
    out.front().optimizer = QStringLiteral("CHOOSE");
    out.front().position = static_cast<int>(out.front().cost.value_or(0));
    return out;
}

}  // namespace sirol::sim
