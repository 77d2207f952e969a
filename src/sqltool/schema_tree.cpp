#include "sqltool/schema_tree.h"

#include <charconv>
#include <optional>
#include <utility>

#include "common/db/session.h"
#include "common/error.h"
#include "sqltool/reference_tree.h"

namespace sirol::sqltool {

namespace {

struct CategoryListing {
    const char* name;
    const char* list;     // bound to "username"
    const char* columns;  // bound to "owner" and columnParam; null when none
    const char* columnParam;
    const char* objectSuffix;
    bool serialInObjectKey;
    const char* columnSuffix;
};

// clang-format off
constexpr CategoryListing kListings[kSchemaCategoryCount] = {
    {"Table",
     "select table_name from all_all_tables where owner = ?",
     "select COLUMN_NAME||' ('||INITCAP(DATA_TYPE)||DECODE(DATA_TYPE, 'DATE', NULL, 'NUMBER', DECODE(DATA_PRECISION, NULL, NULL, "
     "' '||DATA_PRECISION), ' '||DATA_LENGTH)||')'||' '||DECODE(NULLABLE, 'Y', 'n', 'nn') columns From all_tab_columns "
     "where owner = ? and table_name = ? order by column_id",
     "table", "1_table", false, "1_column"},
    {"Index",
     "SELECT INDEX_NAME||' ('||TABLE_NAME||')'||DECODE(UNIQUENESS, 'UNIQUE', ' U', ' NU'), INDEX_NAME FROM ALL_INDEXES "
     "WHERE OWNER = ? ORDER BY TABLE_NAME",
     "SELECT COLUMN_NAME FROM ALL_IND_COLUMNS WHERE INDEX_OWNER = ? AND INDEX_NAME = ? ORDER BY COLUMN_POSITION",
     "index", "2_index", false, "2_column"},
    {"View",
     "SELECT VIEW_NAME  FROM ALL_VIEWS WHERE OWNER = ? ORDER BY VIEW_NAME",
     "select COLUMN_NAME from  All_Updatable_columns where owner = ? and table_name= ? ",
     "index", "3_view", false, "3_column"},
    {"Synonyms",
     "SELECT SYNONYM_NAME||' ('||TABLE_OWNER||'.'||TABLE_NAME||')' SYNONYM_NAME FROM ALL_SYNONYMS WHERE OWNER = ? ",
     nullptr, nullptr, "4_synonyms", true, nullptr},
    {"Sequences",
     "SELECT SEQUENCE_NAME, MIN_VALUE||'\u223C'||MAX_VALUE||' Increment '||INCREMENT_BY||' Last Number '||LAST_NUMBER  "
     "From ALL_SEQUENCES WHERE SEQUENCE_OWNER = ? ",
     nullptr, nullptr, "5_sequences", false, nullptr},
    {"Cluster", "SELECT CLUSTER_NAME From ALL_CLUSTERS WHERE OWNER = ? ", nullptr, nullptr, "6_cluster", true, nullptr},
    {"Procedure", "SELECT OBJECT_NAME From ALL_PROCEDURES WHERE OWNER  = ? ", nullptr, nullptr, "7_procedure", true, nullptr},
    {"Function", "SELECT  OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = ? AND OBJECT_TYPE = 'FUNCTION' ORDER BY 1",
     nullptr, nullptr, "8_function", true, nullptr},
    {"Trigger",
     "SELECT TRIGGER_NAME, TABLE_NAME||' '||TRIGGERING_EVENT||' '||TRIGGER_TYPE  FROM ALL_TRIGGERS WHERE OWNER = ? ",
     nullptr, nullptr, "9_trigger", true, nullptr},
};
// clang-format on

const CategoryListing& listing(SchemaCategory c) { return kListings[static_cast<int>(c)]; }

// text + suffix, then n in decimal when given, built in one allocation: a
// large listing makes one such key per node.
QString joined_key(const QString& text, QLatin1StringView suffix, std::optional<size_t> n = std::nullopt)
{
    char digits[24];
    const char* end = n ? std::to_chars(digits, digits + sizeof digits, *n).ptr : digits;
    const QLatin1StringView serial(digits, end - digits);
    QString key;
    key.reserve(text.size() + suffix.size() + serial.size());
    key.append(text).append(suffix).append(serial);
    return key;
}

// A new prepared text command on the connection with one string parameter
// per "?" marker, appended in marker order and then given its value by name.
void run_bound(db::Connection& conn, db::Recordset& rs, const QString& sql,
               std::initializer_list<std::pair<QString, QString>> values)
{
    db::Command cmd;
    cmd.setActiveConnection(&conn);
    cmd.setCommandText(sql);
    cmd.setCommandType(db::CommandType::Text);
    cmd.setPrepared(true);
    for (const auto& [name, value] : values)
        cmd.append(db::Command::createParameter(name, db::ParamType::String, db::ParamDirection::Input));
    for (const auto& [name, value] : values) cmd.setValue(name, db::Value::text(value));
    cmd.execute(rs);
}

QString field(const db::Recordset& rs, int index) { return rs.value(index).toString(); }

}  // namespace

QString category_name(SchemaCategory category) { return QString::fromLatin1(listing(category).name); }

std::array<SchemaCategory, kSchemaCategoryCount> schema_categories()
{
    using C = SchemaCategory;
    return {C::Table, C::Index, C::View, C::Synonyms, C::Sequences, C::Cluster, C::Procedure, C::Function, C::Trigger};
}

QString schema_root_text(const QString& schema, const QString& service) { return schema + u'@' + service; }

QString category_tag(const QStringList& pathTexts)
{
    if (pathTexts.size() <= 1) return pathTexts.value(0);
    return pathTexts.mid(1).join(u'\\');
}

std::optional<SchemaCategory> clicked_category(const QStringList& pathTexts)
{
    if (pathTexts.size() > 2) return std::nullopt;  // an object or detail node, or deeper
    const QString tag = category_tag(pathTexts);
    for (SchemaCategory c : schema_categories())
        if (tag == QLatin1String(listing(c).name)) return c;
    return std::nullopt;
}

QString list_statement(SchemaCategory category) { return QString::fromUtf8(listing(category).list); }

QString column_statement(SchemaCategory category)
{
    const char* text = listing(category).columns;
    return text ? QString::fromUtf8(text) : QString();
}

QStringList column_parameters(SchemaCategory category)
{
    const CategoryListing& s = listing(category);
    if (!s.columns) return {};
    return {QStringLiteral("owner"), QString::fromLatin1(s.columnParam)};
}

QString object_key(SchemaCategory category, const QString& text, size_t n)
{
    const CategoryListing& s = listing(category);
    return joined_key(text, QLatin1StringView(s.objectSuffix), s.serialInObjectKey ? std::optional<size_t>(n) : std::nullopt);
}

QString column_key(SchemaCategory category, const QString& column, size_t i)
{
    const char* suffix = listing(category).columnSuffix;
    return joined_key(column, QLatin1StringView(suffix ? suffix : ""), i);
}

QString range_key(const QString& range, size_t n) { return joined_key(range, QLatin1StringView("5_sequences"), n); }

QString event_key(const QString& event, size_t n) { return joined_key(event, QLatin1StringView(), n); }

std::vector<SchemaNode> list_schema_objects(SchemaCategory category, const QString& schema, db::Connection& conn,
                                            db::Recordset& rs)
{
    const CategoryListing& s = listing(category);
    const QString categoryKey = category_name(category);
    const QString username = QStringLiteral("username");
    std::vector<SchemaNode> nodes;
    // What each object's column query binds, and the key its columns hang on.
    std::vector<std::pair<QString, QString>> objects;

    try {
        run_bound(conn, rs, list_statement(category), {{username, schema}});
        for (size_t n = 0; !rs.eof(); ++n) {
            const QString text = field(rs, 0);
            const QString key = object_key(category, text, n);
            nodes.push_back({categoryKey, key, text, tree_image::Entry});
            switch (category) {
            case SchemaCategory::Table:
            case SchemaCategory::View: objects.emplace_back(text, key); break;
            case SchemaCategory::Index: objects.emplace_back(field(rs, 1), key); break;
            case SchemaCategory::Sequences: {
                const QString range = field(rs, 1);
                nodes.push_back({key, range_key(range, n), range, tree_image::Syntax});
                break;
            }
            case SchemaCategory::Trigger: {
                const QString event = field(rs, 1);
                nodes.push_back({key, event_key(event, n), event, tree_image::Syntax});
                break;
            }
            default: break;
            }
            rs.moveNext();
        }
        rs.close();

        if (s.columns) {
            const QString sql = column_statement(category);
            const QString owner = QStringLiteral("owner");
            const QString objectParam = QString::fromLatin1(s.columnParam);
            for (size_t i = 0; i < objects.size(); ++i) {
                const auto& [bound, parentKey] = objects[i];
                run_bound(conn, rs, sql, {{owner, schema}, {objectParam, bound}});
                while (!rs.eof()) {
                    const QString column = field(rs, 0);
                    nodes.push_back({parentKey, column_key(category, column, i), column, tree_image::Syntax});
                    rs.moveNext();
                }
                rs.close();
            }
        }
    } catch (...) {
        rs.close();
        throw;
    }
    return nodes;
}

QString tree_tip_after_move(const std::optional<QString>& nodeText, const QString& currentTip)
{
    if (!nodeText) return currentTip;
    return reference_tip(*nodeText);
}

}  // namespace sirol::sqltool
