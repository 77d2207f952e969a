#include "sqltool/plan_tree.h"

namespace sirol::sqltool {

QString explain_statement(const QString& editorText)
{
    return QStringLiteral("Explain plan for") + QLatin1Char('\n') + editorText;
}

QString plan_node_text(const PlanRow& r, bool first)
{
    QString s = r.operation + QLatin1Char(' ') + r.options;
    if (!r.object_owner.isEmpty()) s += QStringLiteral(" [") + r.object_owner;
    if (!r.object_name.isEmpty()) s += QLatin1Char('.') + r.object_name + QLatin1Char(']');
    if (!r.optimizer.isEmpty()) s += QStringLiteral(" Hint=") + r.optimizer;
    if (!first) {
        if (!r.cost.isEmpty()) s += QStringLiteral(" (Cost=") + r.cost;
        if (!r.cardinality.isEmpty()) s += QStringLiteral(" Card=") + r.cardinality;
        if (!r.bytes.isEmpty())
            s += QStringLiteral(" Bytes=") + r.bytes + QLatin1Char(')');
        else if (!r.cost.isEmpty())
            s += QLatin1Char(')');
    }
    return s;
}

int plan_node_image(const PlanRow& r, bool first)
{
    if (first) return plan_image::Statement;
    if (r.operation == QLatin1StringView("TABLE ACCESS")) return plan_image::TableAccess;
    if (r.operation == QLatin1StringView("INDEX")) return plan_image::Index;
    if (r.operation == QLatin1StringView("SORT")) return plan_image::Sort;
    return plan_image::Statement;
}

bool plan_node_red(const PlanRow& r, bool first)
{
    return !first && r.operation == QLatin1StringView("TABLE ACCESS") && r.options == QLatin1StringView("FULL");
}

QString plan_node_key(const QString& id) { return id + QStringLiteral("Tree"); }

}  // namespace sirol::sqltool
