// Cursors of the demo instance: SQLite rows read as Oracle values.
#include "sim/cursor.h"

#include <optional>

#include <sqlite3.h>

#include "sim/errors.h"
#include "sim/exact_number.h"
#include "sim/functions.h"
#include "sim/perf_model.h"
#include "sim/session.h"
#include "sim/statement_cache.h"
#include "sim/stored_date.h"
#include "sim/stored_time.h"

namespace sirol::sim {

using db::Value;

namespace {

bool isDateType(const char* declared)
{
    if (!declared) return false;
    const QByteArray d = QByteArray(declared).trimmed().toUpper();
    return d.startsWith("DATE");
}

// The time type of a declared column: timestamps and intervals are shown as Oracle's clients show them, as text.
TimeType timeColumnType(const char* declared)
{
    if (!declared) return {};
    const QByteArray d = QByteArray(declared).trimmed().toUpper();
    if (!d.startsWith("TIMESTAMP") && !d.startsWith("INTERVAL")) return {};
    return timeTypeOf(QString::fromLatin1(d));
}

bool isNumberType(const char* declared)
{
    if (!declared) return false;
    const QByteArray d = QByteArray(declared).trimmed().toUpper();
    for (const char* type : {"NUMBER", "INT", "DEC", "NUMERIC", "SMALLINT", "FLOAT", "REAL", "DOUBLE", "BINARY_"})
        if (d.startsWith(type)) return true;
    return false;
}

// A number stored into a text column by INSERT ... SELECT keeps its digits as text.
bool isTextType(const char* declared)
{
    if (!declared) return false;
    const QByteArray d = QByteArray(declared).trimmed().toUpper();
    return d.contains("CHAR") || d.startsWith("CLOB") || d.startsWith("NCLOB") || d.startsWith("LONG");
}

// A stored date as a value; an invalid date stays text.
std::optional<Value> storedDate(const unsigned char* s, int n)
{
    const std::optional<StoredDate> d = readStoredDate(s, n);
    if (!d) return std::nullopt;
    return Value::date(d->day, d->time);
}

// Streams rows: each fetch() is one sqlite3_step.
class SimCursor final : public db::DriverCursor {
public:
    SimCursor(std::shared_ptr<Connection> conn, sqlite3_stmt* st, bool hasRow, bool kept)
        : conn_(std::move(conn)), st_(st), pending_(hasRow), done_(!hasRow), kept_(kept)
    {
        const int n = sqlite3_column_count(st_);
        for (int i = 0; i < n; ++i) {
            const char* declared = sqlite3_column_decltype(st_, i);
            dateColumn_.push_back(isDateType(declared));
            numberColumn_.push_back(isNumberType(declared));
            textColumn_.push_back(isTextType(declared));
            timeColumn_.push_back(timeColumnType(declared));
            expression_.push_back(declared == nullptr);
            names_.push_back(QString::fromUtf8(sqlite3_column_name(st_, i)));
            types_.push_back(declared ? QString::fromUtf8(declared) : QString());
        }
        if (done_) sqlite3_reset(st_);
    }
    ~SimCursor() override
    {
        if (kept_ && conn_->statements) conn_->statements->release(st_);
        else sqlite3_finalize(st_);
        if (conn_->perf) conn_->perf->rowsRead(conn_->sid, rows_);
    }

    int columnCount() const override { return static_cast<int>(names_.size()); }
    QString columnName(int index) const override
    {
        return index >= 0 && index < columnCount() ? names_[static_cast<size_t>(index)] : QString();
    }

    QString columnType(int index) const override
    {
        return index >= 0 && index < columnCount() ? types_[static_cast<size_t>(index)] : QString();
    }

    bool fetch() override
    {
        if (done_) return false;
        if (pending_) {
            pending_ = false;
            ++rows_;
            onRow_ = true;
            return true;
        }
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) {
            ++rows_;
            return onRow_ = true;
        }
        onRow_ = false;
        done_ = true;
        if (rc == SQLITE_DONE) {
            sqlite3_reset(st_);  // ends the read, so later commits of others are seen
            return false;
        }
        const QString message = QString::fromUtf8(sqlite3_errmsg(conn_->db));
        sqlite3_reset(st_);
        throw oracleError(*conn_, rc, message, QByteArray(sqlite3_sql(st_)), -1);
    }

    Value value(int index) const override
    {
        if (!onRow_ || index < 0 || index >= columnCount()) return {};
        const auto i = static_cast<size_t>(index);
        switch (sqlite3_column_type(st_, index)) {
        case SQLITE_INTEGER: return Value::number(static_cast<long long>(sqlite3_column_int64(st_, index)));
        case SQLITE_FLOAT: {
            double readsAs = 0;
            const QString exact = formatNumber(sqlite3_column_double(st_, index), &readsAs);
            return Value::number(exact, readsAs);
        }
        case SQLITE_TEXT: {
            const unsigned char* text = sqlite3_column_text(st_, index);
            const int bytes = sqlite3_column_bytes(st_, index);
            if (bytes == 0) return {};  // Oracle has no empty strings
            if (timeColumn_[i].kind != TimeKind::None || expression_[i])
                if (std::optional<QString> shown = displayStoredTime(text, bytes, timeColumn_[i], conn_->timestampFormat, conn_->timestampTzFormat)) return Value::text(*shown);
            if (dateColumn_[i] || expression_[i])
                if (std::optional<Value> date = storedDate(text, bytes)) return *std::move(date);
            return Value::text(QString::fromUtf8(reinterpret_cast<const char*>(text), bytes));
        }
        case SQLITE_BLOB: {
            const QByteArray b(static_cast<const char*>(sqlite3_column_blob(st_, index)), sqlite3_column_bytes(st_, index));
            // a number past what SQLite's own types hold exactly keeps its digits
            if (numberColumn_[i] || expression_[i] || textColumn_[i])
                if (storedDecimal(b)) return textColumn_[i] ? Value::text(QString::fromLatin1(b)) : Value::number(QString::fromLatin1(b));
            return b.isEmpty() ? Value() : Value::text(QString::fromLatin1(b.toHex().toUpper()));
        }
        default: return {};
        }
    }

private:
    std::shared_ptr<Connection> conn_;
    sqlite3_stmt* st_;
    long long rows_ = 0;
    bool pending_;
    bool done_;
    bool kept_;
    bool onRow_ = false;
    std::vector<bool> dateColumn_, numberColumn_, textColumn_, expression_;
    std::vector<TimeType> timeColumn_;
    std::vector<QString> names_, types_;
};

}  // namespace

std::unique_ptr<db::DriverCursor> openCursor(std::shared_ptr<Connection> conn, sqlite3_stmt* st, bool hasRow, bool kept)
{
    return std::make_unique<SimCursor>(std::move(conn), st, hasRow, kept);
}

}  // namespace sirol::sim
