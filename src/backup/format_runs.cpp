#include "backup/format_runs.h"

#include <QSaveFile>
#include <QStringEncoder>

#include "backup/bound_query.h"
#include "backup/table_formats.h"
#include "common/db/session.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/text_file.h"
#include "platform/clock.h"

namespace sirol::backup {

namespace {

const QString kNoColumn = QStringLiteral(" 컬럼명을 하나이상 선택해야합니다.");
constexpr long long kFlushMillis = 100;

QString dataType(db::Connection& conn, const QString& owner, const QString& table, const QString& column)
{
    db::Recordset rs;
    openBound(conn, rs,
              QStringLiteral("select data_type from all_tab_columns where owner = ? and table_name = ? and column_name = ?"),
              {{"owner", owner}, {"table_name", table}, {"column_name", column}});
    if (!rs.isOpen() || rs.eof())
        throw Error(QStringLiteral("%1 is not a column of %2.%3.").arg(column, owner, table));
    return rs.value(0).toString();
}

std::vector<Tag> tags(db::Connection& conn, const TableChoice& c, bool numbersApart)
{
    std::vector<Tag> out;
    for (const QString& col : c.columns) out.push_back(classify(dataType(conn, c.schema, c.table, col), numbersApart));
    return out;
}

// The writers' row query: dates as text of the mask.
void openRows(db::Connection& conn, db::Recordset& rs, const TableChoice& c, const std::vector<Tag>& types, const QString& mask)
{
    QStringList items;
    for (qsizetype i = 0; i < c.columns.size(); ++i) items << selectItem(c.columns[i], types[static_cast<size_t>(i)], mask);
    rs.open(rowQuery(items, c.schema, c.table, c.filter), conn);
}

std::optional<QString> field(const db::Recordset& rs, int i)
{
    const db::Value v = rs.value(i);
    if (v.isNull()) return std::nullopt;
    return v.kind() == db::Value::Kind::Number ? v.exact() : v.toString();
}

long long count(const std::optional<QString>& box, const char* what)
{
    if (!box) return 0;
    const auto n = parseCount(*box);
    if (!n) throw Error(QStringLiteral("The %1 box must hold a number.").arg(QLatin1String(what)));
    return *n;
}

// The output file, written whole or not at all.
class Output {
public:
    explicit Output(const QString& path) : file_(path) {}
    void line(const QString& text)
    {
        if (!file_.isOpen() && !file_.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("%1: %2").arg(file_.fileName(), file_.errorString()));
        // encoded straight into the buffer, without a copy per line
        const qsizetype at = buffer_.size();
        buffer_.resize(at + utf8_.requiredSpace(text.size()));
        char* end = utf8_.appendToBuffer(buffer_.data() + at, text);
        buffer_.resize(end - buffer_.constData());
        buffer_ += "\r\n";
        if (buffer_.size() > (1 << 16)) write();
    }
    void commit()
    {
        if (!file_.isOpen()) return;
        write();
        if (!file_.commit()) throw Error(QStringLiteral("%1: %2").arg(file_.fileName(), file_.errorString()));
    }

private:
    void write()
    {
        if (file_.write(buffer_) != buffer_.size())
            throw Error(QStringLiteral("%1: %2").arg(file_.fileName(), file_.errorString()));
        buffer_.clear();
    }
    QSaveFile file_;
    QByteArray buffer_;
    QStringEncoder utf8_{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};

void writerEnd(RunLog& log, long long rows, const QDateTime& start)
{
    log.text(QStringLiteral("\n\nTotal %1 Rows Export.").arg(rows));
    log.text(elapsedTimeMessage(start, clock().now()));
}

}  // namespace

RunLog::RunLog(std::function<void(const QString&)> append, std::function<void()> repaint)
    : append_(std::move(append)), repaint_(std::move(repaint)), lastFlush_(clock().millis())
{
}

void RunLog::text(const QString& t)
{
    flush();
    append_(t);
}

void RunLog::dot()
{
    ++pending_;
    if (clock().millis() - lastFlush_ >= kFlushMillis) {
        flush();
        if (repaint_) repaint_();
    }
}

void RunLog::flush()
{
    lastFlush_ = clock().millis();
    if (pending_ == 0) return;
    append_(QStringLiteral(" .").repeated(pending_));
    pending_ = 0;
}

void RunLog::header(const QString& word, const QString& tableOrEmpty)
{
    text(word + QStringLiteral(" : Production on ") + clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
         + QStringLiteral("\n\n"));
    text(QStringLiteral("Sirol 1.6 - one table as an SQL script or a sam file\n\n"));
    if (!tableOrEmpty.isEmpty()) text(QStringLiteral("Export Table Name : ") + tableOrEmpty + QStringLiteral("\n\n"));
}

void exportSqlScript(db::Connection& conn, const TableChoice& c, const ScriptOptions& o, RunLog& log)
{
    if (c.columns.isEmpty()) throw Error(kNoColumn);
    const std::vector<Tag> types = tags(conn, c, true);
    db::Recordset rs;
    openRows(conn, rs, c, types, kScriptDateMask);
    log.header(QStringLiteral("Backup"), c.table);
    const QDateTime start = clock().now();
    Output out(c.file);
    long long n = 0;
    const QString schema = o.schemaPrefix ? c.schema : QString();
    const QStringList named = c.allColumns ? QStringList() : c.columns;
    QStringList values;
    while (rs.isOpen() && !rs.eof()) {
        ++n;
        values.clear();
        for (int i = 0; i < static_cast<int>(types.size()); ++i) values << scriptValue(field(rs, i), types[static_cast<size_t>(i)]);
        rs.moveNext();
        out.line(scriptLine(schema, c.table, named, values));
        if (c.commit && commitDue(n, count(c.commit, "Commit every"))) out.line(QStringLiteral("COMMIT;"));
        if (c.feedback && feedbackDue(n, count(c.feedback, "Feedback"))) log.dot();
    }
    if (n > 0) {
        out.line(QStringLiteral("COMMIT;"));
        out.commit();
    }
    rs.close();
    writerEnd(log, n, start);
}

void runSqlScript(db::Connection& conn, const QString& file, RunLog& log)
{
    log.header(QStringLiteral("Recovery"), {});
    const QDateTime start = clock().now();
    for (const QString& line : readTextLines(file)) conn.execute(runnerStatement(line));
    log.text(elapsedTimeMessage(start, clock().now()));
}

void exportSamFile(db::Connection& conn, const TableChoice& c, const SamOptions& o, RunLog& log)
{
    if (c.columns.isEmpty()) throw Error(kNoColumn);
    const QString sep = separatorOf(o.separatorText);
    if (sep.isEmpty() && c.columns.size() > 1)
        throw Error(QStringLiteral("An empty field separator cannot part more than one column."));
    const std::vector<Tag> types = tags(conn, c, false);
    db::Recordset rs;
    openRows(conn, rs, c, types, kSamDateMask);
    log.header(QStringLiteral("Backup"), c.table);
    const QDateTime start = clock().now();
    Output out(c.file);
    long long n = 0;
    QString line;  // kept from row to row, with its room
    while (rs.isOpen() && !rs.eof()) {
        ++n;
        if (n == 1 && o.header) out.line(c.columns.join(sep));
        line.resize(0);
        for (int i = 0; i < static_cast<int>(types.size()); ++i) {
            const QString v = field(rs, i).value_or(QString());
            // The format has no escape: such a value would not load back as it was.
            if ((!sep.isEmpty() && v.contains(sep)) || v.contains(u'\r') || v.contains(u'\n'))
                throw Error(QStringLiteral("Row %1, column %2 holds the field separator or a line break, which a sam file "
                                           "cannot keep; no file was written.")
                                .arg(n)
                                .arg(c.columns[i]));
            if (i > 0) line += sep;
            line += v;
        }
        rs.moveNext();
        out.line(line);
        if (c.feedback && feedbackDue(n, count(c.feedback, "Feedback"))) log.dot();
    }
    out.commit();
    rs.close();
    writerEnd(log, n, start);
}

void importSamFile(db::Connection& conn, const TableChoice& c, const SamOptions& o, RunLog& log)
{
    if (c.columns.isEmpty()) throw Error(kNoColumn);
    log.header(QStringLiteral("Recovery"), {});
    const QDateTime start = clock().now();
    const QString sep = separatorOf(o.separatorText);
    if (sep.isEmpty() && c.columns.size() > 1)
        throw Error(QStringLiteral("An empty field separator cannot part more than one column."));
    const std::vector<Tag> types = tags(conn, c, false);
    QStringList cols, marks;
    for (qsizetype i = 0; i < c.columns.size(); ++i) {
        cols << selectItem(c.columns[i], Tag::Char, {});
        marks << (types[static_cast<size_t>(i)] == Tag::Date ? QStringLiteral("TO_DATE(?,'%1')").arg(kSamDateMask)
                                                              : QStringLiteral("?"));
    }
    db::Command insert;
    insert.setActiveConnection(&conn);
    insert.setCommandType(db::CommandType::Text);
    insert.setPrepared(true);
    insert.setCommandText(QStringLiteral("INSERT INTO %1.%2 (%3) VALUES (%4)")
                              .arg(selectItem(c.schema, Tag::Char, {}), selectItem(c.table, Tag::Char, {}),
                                   cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    QStringList names;
    for (qsizetype i = 0; i < c.columns.size(); ++i) {
        names << QStringLiteral("p%1").arg(i + 1);
        insert.append(db::Command::createParameter(names.back(), db::ParamType::String, db::ParamDirection::Input, 0, {}));
    }
    const QStringList lines = readTextLines(c.file);
    conn.beginTrans();
    try {
        long long n = 0;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            if (k == 0 && lines[0] == c.columns.join(sep)) {
                log.text(QStringLiteral("The first line holds the column names and is not loaded.\n\n"));
                continue;
            }
            ++n;
            const QStringList fields = splitFields(lines[k], sep);
            if (fields.size() < c.columns.size())
                throw Error(QStringLiteral("Line %1 has %2 fields for %3 columns.").arg(k + 1).arg(fields.size()).arg(c.columns.size()));
            for (qsizetype i = 0; i < c.columns.size(); ++i) insert.setValue(names[i], db::Value::text(fields[i]));
            insert.execute();
            if (c.feedback && feedbackDue(n, count(c.feedback, "Feedback"))) log.dot();
            if (c.commit && commitDue(n, count(c.commit, "Commit every"))) {
                conn.commitTrans();
                conn.beginTrans();
            }
        }
        conn.commitTrans();
    } catch (...) {
        // What was sent before the failure stays loaded.
        log.flush();
        if (conn.inTransaction()) conn.commitTrans();
        throw;
    }
    log.text(elapsedTimeMessage(start, clock().now()));
}

}  // namespace sirol::backup
