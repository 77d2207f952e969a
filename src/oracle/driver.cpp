// The Oracle driver: sessions, statements, binds and cursors over the OCI
// entry points of the loaded client library.
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "common/db/error.h"
#include "oracle/client.h"
#include "oracle/oracle.h"
#include "oracle/sql_text.h"
#include "oracle/values.h"

namespace sirol::oracle {

namespace {

using db::BoundParam;
using db::DbError;
using db::ExecResult;
using db::ParamDirection;
using db::ParamType;
using db::Value;

constexpr ub4 prefetchRows = 500;
constexpr std::size_t maxArrayRows = 200;
constexpr std::size_t arrayBudget = std::size_t{4} << 20;  // define buffers of one array fetch
constexpr sb8 longLimit = sb8{1} << 20;                   // LONG and LOB values are read up to 1 MB
constexpr std::size_t numberWidth = 128;                  // TO_CHAR of any NUMBER fits
constexpr std::size_t outTextDefault = 32767;             // PL/SQL's largest VARCHAR2
constexpr std::size_t maxBindText = 4000;                 // longer input text goes as a temporary CLOB
constexpr std::size_t timestampWidth = 256;               // TIMESTAMP and INTERVAL text in any session format
constexpr int callTimeoutRelease = 18;                    // the first client release with OCI_ATTR_CALL_TIMEOUT
constexpr int compilationError = 24344;                   // "success with compilation error"
constexpr int truncationWarning = 24345;                  // reported per column by its return code

DbError notConnected() { return DbError::ora(3114, QStringLiteral("not connected to ORACLE")); }

// The handles of one logged-on session. Cursors share it, so a cursor that
// outlives its session keeps working; the logoff comes with the last one.
struct Link {
    explicit Link(std::shared_ptr<const Client> c) : client(std::move(c)), fn(client->fn) {}
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    template <class H>
    void alloc(H*& h, ub4 type)
    {
        void* p = nullptr;
        const sword rc = fn.OCIHandleAlloc(client->env, &p, type, 0, nullptr);
        if (rc != oci::SUCCESS || !p)
            throw DbError(QStringLiteral("The Oracle client could not allocate a handle (OCIHandleAlloc returned %1).").arg(rc));
        h = static_cast<H*>(p);
    }
    DbError failure(sword rc, const char* call);
    // The record of a call that returned OCI_SUCCESS_WITH_INFO, kept for
    // the session unless it is a truncation, which the cursor reports, or a
    // compilation error, which fails the statement.
    std::optional<DbError> warning();
    void check(sword rc, const char* call)
    {
        if (rc == oci::SUCCESS_WITH_INFO) warning();
        else if (rc != oci::SUCCESS) throw failure(rc, call);
    }
    // The call time-out for the calls that follow, in the client when it
    // has the attribute.
    void callTimeout(int seconds);

    std::shared_ptr<const Client> client;
    const OciApi& fn;
    OCIError* err = nullptr;
    OCIError* breakErr = nullptr;  // for the time-out thread: error handles are not shared across threads
    OCIServer* srv = nullptr;
    OCISvcCtx* svc = nullptr;
    OCISession* ses = nullptr;
    bool attached = false;
    bool begun = false;
    bool dead = false;
    bool drop = false;             // a rollback failed: ending the session would commit
    bool timeoutAttribute = false;  // the client sets call time-outs itself
    ub4 timeoutMs = 0;              // as last set
    QStringList warnings;
};

Link::~Link()
{
    // Ending a session commits what is open; a session dropped with its
    // connection is rolled back by the server.
    if (begun && !dead && !drop) fn.OCISessionEnd(svc, err, ses, oci::DEFAULT);
    if (attached) fn.OCIServerDetach(srv, err, oci::DEFAULT);
    const std::pair<void*, ub4> handles[] = {{ses, oci::HTYPE_SESSION}, {svc, oci::HTYPE_SVCCTX},
                                             {srv, oci::HTYPE_SERVER},  {breakErr, oci::HTYPE_ERROR},
                                             {err, oci::HTYPE_ERROR}};
    for (const auto& [h, type] : handles)
        if (h) fn.OCIHandleFree(h, type);
}

DbError Link::failure(sword rc, const char* call)
{
    const QString name = QLatin1String(call);
    if (rc == oci::INVALID_HANDLE)
        return DbError(QStringLiteral("The Oracle client refused a handle in %1.").arg(name));
    if (rc != oci::ERROR && rc != oci::SUCCESS_WITH_INFO)
        return DbError(QStringLiteral("%1 returned %2.").arg(name).arg(rc));
    const std::optional<ErrorRecord> record = errorRecord(fn, err, oci::HTYPE_ERROR);
    if (record && isConnectionLost(record->code)) {
        dead = true;
    } else if (attached) {
        ub4 status = oci::SERVER_NORMAL;
        if (fn.OCIAttrGet(srv, oci::HTYPE_SERVER, &status, nullptr, oci::ATTR_SERVER_STATUS, err) == oci::SUCCESS
            && status == oci::SERVER_NOT_CONNECTED)
            dead = true;
    }
    if (!record) return DbError(QStringLiteral("%1 failed without an error record.").arg(name));
    return DbError(record->text, record->code);
}

std::optional<DbError> Link::warning()
{
    const std::optional<ErrorRecord> record = errorRecord(fn, err, oci::HTYPE_ERROR);
    if (!record) return std::nullopt;
    if (record->code != truncationWarning && record->code != compilationError) warnings << record->text;
    return DbError(record->text, record->code);
}

void Link::callTimeout(int seconds)
{
    const ub4 ms = seconds > 0 ? static_cast<ub4>(seconds) * 1000 : 0;
    if (!timeoutAttribute || ms == timeoutMs) return;
    ub4 value = ms;
    check(fn.OCIAttrSet(svc, oci::HTYPE_SVCCTX, &value, sizeof value, oci::ATTR_CALL_TIMEOUT, err), "OCIAttrSet");
    timeoutMs = ms;
}

// A prepared statement, released on every path.
class Statement {
public:
    Statement(std::shared_ptr<Link> link, const QString& sql) : link_(std::move(link))
    {
        const QByteArray text = sql.toUtf8();
        Link& l = *link_;
        const sword rc = l.fn.OCIStmtPrepare2(l.svc, &h_, l.err, reinterpret_cast<const OraText*>(text.constData()),
                                              static_cast<ub4>(text.size()), nullptr, 0, oci::NTV_SYNTAX, oci::DEFAULT);
        if (rc == oci::SUCCESS_WITH_INFO) {
            l.warning();
        } else if (rc != oci::SUCCESS) {
            h_ = nullptr;  // a failed preparation leaves nothing to release
            throw l.failure(rc, "OCIStmtPrepare2");
        }
    }
    ~Statement() { release(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    OCIStmt* handle() const { return h_; }
    Link& link() const { return *link_; }

    template <class T>
    T attr(ub4 attribute) const
    {
        T v{};
        link_->check(link_->fn.OCIAttrGet(h_, oci::HTYPE_STMT, &v, nullptr, attribute, link_->err), "OCIAttrGet");
        return v;
    }

private:
    void release()
    {
        if (h_) link_->fn.OCIStmtRelease(h_, link_->err, nullptr, 0, oci::DEFAULT);
        h_ = nullptr;
    }

    std::shared_ptr<Link> link_;
    OCIStmt* h_ = nullptr;
};

// Breaks the running call when the time is up. The break happens under the
// lock, so once stop() returns no break is under way.
class Watchdog {
public:
    Watchdog(int seconds, std::function<void()> onExpiry)
    {
        if (seconds <= 0) return;
        thread_ = std::thread([this, seconds, expire = std::move(onExpiry)] {
            std::unique_lock lock(mutex_);
            if (!wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
                fired_ = true;
                expire();
            }
        });
    }
    ~Watchdog() { stop(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Ends the watch; true when the break was sent.
    bool stop()
    {
        if (thread_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                done_ = true;
            }
            wake_.notify_all();
            thread_.join();
        }
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

// Runs one client call under the time-out: the client's own call time-out
// where it has one, else a break sent when the time is up.
template <class Call>
sword timed(Link& l, int seconds, Call call)
{
    l.callTimeout(seconds);
    Watchdog dog(l.timeoutAttribute ? 0 : seconds, [&l] { l.fn.OCIBreak(l.svc, l.breakErr); });
    return call();
}

// ---- binds ----

struct BindBuffer {
    std::vector<char> data;
    ub2 type = oci::SQLT_STR;
    sb2 ind = 0;
    ub2 rcode = 0;
    OCILobLocator* lob = nullptr;  // SQLT_CLOB: data holds its address
};

// Temporary LOBs of one execution, freed on every path.
class TemporaryLobs {
public:
    explicit TemporaryLobs(Link& l) : l_(l) {}
    ~TemporaryLobs()
    {
        for (OCILobLocator* lob : created_) l_.fn.OCILobFreeTemporary(l_.svc, l_.err, lob);
        for (OCILobLocator* lob : allocated_) l_.fn.OCIDescriptorFree(lob, oci::DTYPE_LOB);
    }
    TemporaryLobs(const TemporaryLobs&) = delete;
    TemporaryLobs& operator=(const TemporaryLobs&) = delete;

    // A temporary CLOB holding the text, which a server converts for any
    // character target; a longer plain string it takes only for LONG and LOB.
    OCILobLocator* clob(const QByteArray& text)
    {
        void* p = nullptr;
        const sword rc = l_.fn.OCIDescriptorAlloc(l_.client->env, &p, oci::DTYPE_LOB, 0, nullptr);
        if (rc != oci::SUCCESS || !p)
            throw DbError(QStringLiteral("The Oracle client could not allocate a LOB locator (OCIDescriptorAlloc returned %1).").arg(rc));
        auto* lob = static_cast<OCILobLocator*>(p);
        allocated_.push_back(lob);
        l_.check(l_.fn.OCILobCreateTemporary(l_.svc, l_.err, lob, 0, oci::SQLCS_IMPLICIT, oci::TEMP_CLOB, 0,
                                             oci::DURATION_SESSION),
                 "OCILobCreateTemporary");
        created_.push_back(lob);
        oraub8 bytes = static_cast<oraub8>(text.size());
        oraub8 chars = 0;
        l_.check(l_.fn.OCILobWrite2(l_.svc, l_.err, lob, &bytes, &chars, 1, const_cast<char*>(text.constData()),
                                    static_cast<oraub8>(text.size()), oci::ONE_PIECE, nullptr, nullptr, 0,
                                    oci::SQLCS_IMPLICIT),
                 "OCILobWrite2");
        return lob;
    }

private:
    Link& l_;
    std::vector<OCILobLocator*> allocated_;
    std::vector<OCILobLocator*> created_;
};

bool isOut(ParamDirection d) { return d != ParamDirection::Input; }

BindBuffer makeBind(const BoundParam& p, TemporaryLobs& lobs)
{
    BindBuffer b;
    const bool out = isOut(p.direction);
    const bool in = p.direction == ParamDirection::Input || p.direction == ParamDirection::InputOutput;
    const Value& v = p.value;
    bool null = !in || v.isNull();
    auto text = [&](const QByteArray& bytes, std::size_t outCapacity) {
        null = null || bytes.isEmpty();  // Oracle has no empty strings: '' is NULL
        b.type = oci::SQLT_STR;
        std::size_t size = (null ? 0 : static_cast<std::size_t>(bytes.size())) + 1;
        if (out) size = std::max(size, outCapacity + 1);
        b.data.assign(size, '\0');
        if (!null) std::memcpy(b.data.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    switch (p.type) {
    case ParamType::Integer: {
        b.type = oci::SQLT_INT;
        const long long n = null ? 0 : v.toLongLong();
        b.data.resize(sizeof n);
        std::memcpy(b.data.data(), &n, sizeof n);
        break;
    }
    case ParamType::Number:
        text(null ? QByteArray() : (v.kind() == Value::Kind::Number ? v.exact() : v.toString()).trimmed().toUtf8(),
             numberWidth);
        break;
    case ParamType::Date:
        if (null || v.kind() == Value::Kind::Date) {
            b.type = oci::SQLT_ODT;
            const OCIDate d = null ? OCIDate{} : toOciDate(v.day(), v.time());
            b.data.resize(sizeof d);
            std::memcpy(b.data.data(), &d, sizeof d);
        } else {
            text(v.toString().toUtf8(), 64);  // a date given as text: the session's date format reads it
        }
        break;
    case ParamType::String: {
        const QByteArray bytes = null ? QByteArray() : v.toString().toUtf8();
        if (!out && static_cast<std::size_t>(bytes.size()) > maxBindText) {
            b.type = oci::SQLT_CLOB;
            b.lob = lobs.clob(bytes);
            b.data.resize(sizeof b.lob);
            std::memcpy(b.data.data(), &b.lob, sizeof b.lob);
            break;
        }
        text(bytes, p.size > 0 ? static_cast<std::size_t>(p.size) * 4 : outTextDefault);
        break;
    }
    }
    b.ind = null ? -1 : 0;
    return b;
}

Value readBind(const BindBuffer& b, ParamType type)
{
    if (b.ind == -1) return {};
    switch (b.type) {
    case oci::SQLT_INT: {
        long long n = 0;
        std::memcpy(&n, b.data.data(), sizeof n);
        return Value::number(n);
    }
    case oci::SQLT_ODT: {
        OCIDate d{};
        std::memcpy(&d, b.data.data(), sizeof d);
        return dateValue(d);
    }
    default: {
        const char* p = b.data.data();
        const auto len = static_cast<qsizetype>(strnlen(p, b.data.size()));
        if (type == ParamType::Number) return numberValue(QByteArrayView(p, len));
        const QString s = utf8Prefix(p, len);
        // A date bound as text comes back in the session's date format.
        return s.isEmpty() ? Value() : Value::text(s);
    }
    }
}

// ---- cursor ----

enum class Kind { Text, Number, Float, Double, Date, Binary, Boolean, Fixed };

struct Column {
    QString name;
    Kind kind = Kind::Text;
    ub2 external = oci::SQLT_STR;
    std::size_t width = 0;
    bool isLong = false;
    ub1 form = oci::SQLCS_IMPLICIT;
    QString fixed;  // Kind::Fixed: the text shown for every value
    std::vector<char> data;
    std::vector<sb2> ind;
    std::vector<ub4> len;
    std::vector<ub2> rcode;
};

// What a server describes of one select-list item.
struct Described {
    ub2 type = 0;
    ub2 size = 0;
    ub1 form = oci::SQLCS_IMPLICIT;
    QString typeName;  // of an object type
};

// How a column of the given server type is fetched. Types with no text
// form are not fetched at all: they show a fixed text naming the type.
Column columnFor(const Described& d)
{
    Column c;
    c.form = d.form;
    const std::size_t size = d.size;
    switch (d.type) {
    case oci::SQLT_NUM: case oci::SQLT_INT: case oci::SQLT_FLT: case oci::SQLT_VNU: case oci::SQLT_UIN:
        c.kind = Kind::Number;
        c.width = numberWidth;
        break;
    case oci::SQLT_IBFLOAT: case oci::SQLT_BFLOAT:
        c.kind = Kind::Float;
        c.external = oci::SQLT_BFLOAT;
        c.width = sizeof(float);
        break;
    case oci::SQLT_IBDOUBLE: case oci::SQLT_BDOUBLE:
        c.kind = Kind::Double;
        c.external = oci::SQLT_BDOUBLE;
        c.width = sizeof(double);
        break;
    case oci::SQLT_DAT:
        c.kind = Kind::Date;
        c.external = oci::SQLT_ODT;
        c.width = sizeof(OCIDate);
        break;
    case oci::SQLT_CLOB: case oci::SQLT_LNG:
        // LOB data straight into the buffer, without locators; NCLOB too,
        // in the national form
        c.external = oci::SQLT_CHR;
        c.width = static_cast<std::size_t>(longLimit);
        c.isLong = true;
        break;
    case oci::SQLT_BLOB: case oci::SQLT_LBI:
        c.kind = Kind::Binary;
        c.external = oci::SQLT_LBI;
        c.width = static_cast<std::size_t>(longLimit);
        c.isLong = true;
        break;
    case oci::SQLT_BIN:
        c.kind = Kind::Binary;
        c.external = oci::SQLT_BIN;
        c.width = std::max<std::size_t>(size, 1);
        break;
    case oci::SQLT_TIMESTAMP: case oci::SQLT_TIMESTAMP_TZ: case oci::SQLT_TIMESTAMP_LTZ:
    case oci::SQLT_INTERVAL_YM: case oci::SQLT_INTERVAL_DS:
        // as text in the session's formats, as SQL*Plus shows them
        c.width = timestampWidth;
        break;
    case oci::SQLT_RDD: case oci::SQLT_UROWID:
        c.width = std::max<std::size_t>(size * 2, 64) + 1;
        break;
    case oci::SQLT_BOL:
        c.kind = Kind::Boolean;
        c.external = oci::SQLT_BOL;
        c.width = sizeof(int);
        break;
    case oci::SQLT_CHR: case oci::SQLT_AFC: case oci::SQLT_VCS: case oci::SQLT_STR:
        // Character data may grow in the conversion to UTF-8.
        c.width = std::max<std::size_t>(size * 4, 64) + 1;
        break;
    case oci::SQLT_NTY:
        c.kind = Kind::Fixed;
        c.fixed = QStringLiteral("(%1)").arg(d.typeName.isEmpty() ? QStringLiteral("OBJECT") : d.typeName);
        break;
    case oci::SQLT_REF: c.kind = Kind::Fixed; c.fixed = QStringLiteral("(REF)"); break;
    case oci::SQLT_BFILE: c.kind = Kind::Fixed; c.fixed = QStringLiteral("(BFILE)"); break;
    case oci::SQLT_RSET: c.kind = Kind::Fixed; c.fixed = QStringLiteral("(REF CURSOR)"); break;
    case oci::SQLT_JSON: c.kind = Kind::Fixed; c.fixed = QStringLiteral("(JSON)"); break;
    case oci::SQLT_VEC: c.kind = Kind::Fixed; c.fixed = QStringLiteral("(VECTOR)"); break;
    default:
        c.kind = Kind::Fixed;
        c.fixed = QStringLiteral("(data type %1)").arg(d.type);
        break;
    }
    return c;
}

// The shortest text that reads back as the same BINARY_FLOAT.
Value floatValue(float f)
{
    if (!std::isfinite(f)) return Value::number(static_cast<double>(f));
    std::array<char, 64> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), f);
    return Value::number(std::strtod(QByteArray(buf.data(), static_cast<qsizetype>(r.ptr - buf.data())).constData(), nullptr));
}

class OracleCursor final : public db::DriverCursor {
public:
    OracleCursor(std::unique_ptr<Statement> st, int timeoutSeconds) : st_(std::move(st)), timeout_(timeoutSeconds)
    {
        Link& l = st_->link();
        const ub4 count = st_->attr<ub4>(oci::ATTR_PARAM_COUNT);
        std::size_t rowBytes = 0;
        bool anyLong = false;
        for (ub4 pos = 1; pos <= count; ++pos) {
            void* param = nullptr;
            l.check(l.fn.OCIParamGet(st_->handle(), oci::HTYPE_STMT, l.err, &param, pos), "OCIParamGet");
            struct Release {
                Link& l;
                void* p;
                ~Release() { l.fn.OCIDescriptorFree(p, oci::DTYPE_PARAM); }
            } release{l, param};
            Described d;
            OraText* name = nullptr;
            ub4 nameLen = 0;
            l.check(l.fn.OCIAttrGet(param, oci::DTYPE_PARAM, &d.type, nullptr, oci::ATTR_DATA_TYPE, l.err), "OCIAttrGet");
            l.check(l.fn.OCIAttrGet(param, oci::DTYPE_PARAM, &d.size, nullptr, oci::ATTR_DATA_SIZE, l.err), "OCIAttrGet");
            l.check(l.fn.OCIAttrGet(param, oci::DTYPE_PARAM, &name, &nameLen, oci::ATTR_NAME, l.err), "OCIAttrGet");
            l.check(l.fn.OCIAttrGet(param, oci::DTYPE_PARAM, &d.form, nullptr, oci::ATTR_CHARSET_FORM, l.err), "OCIAttrGet");
            if (d.type == oci::SQLT_NTY) {
                OraText* typeName = nullptr;
                ub4 typeNameLen = 0;
                l.check(l.fn.OCIAttrGet(param, oci::DTYPE_PARAM, &typeName, &typeNameLen, oci::ATTR_TYPE_NAME, l.err), "OCIAttrGet");
                d.typeName = QString::fromUtf8(reinterpret_cast<const char*>(typeName), static_cast<qsizetype>(typeNameLen));
            }
            Column c = columnFor(d);
            c.name = QString::fromUtf8(reinterpret_cast<const char*>(name), static_cast<qsizetype>(nameLen));
            if (c.kind != Kind::Fixed) rowBytes += c.width + sizeof(sb2) + sizeof(ub4) + sizeof(ub2);
            anyLong = anyLong || c.isLong;
            cols_.push_back(std::move(c));
        }
        // Array fetches for speed; one row at a time when a LONG or LOB is in it.
        rows_ = anyLong ? 1 : std::clamp<std::size_t>(arrayBudget / std::max<std::size_t>(rowBytes, 1), 1, maxArrayRows);
        for (std::size_t i = 0; i < cols_.size(); ++i) {
            Column& c = cols_[i];
            if (c.kind == Kind::Fixed) continue;
            c.data.assign(c.width * rows_, '\0');
            c.ind.assign(rows_, 0);
            c.len.assign(rows_, 0);
            c.rcode.assign(rows_, 0);
            OCIDefine* define = nullptr;
            l.check(l.fn.OCIDefineByPos2(st_->handle(), &define, l.err, static_cast<ub4>(i + 1), c.data.data(),
                                         static_cast<sb8>(c.width), c.external, c.ind.data(), c.len.data(),
                                         c.rcode.data(), oci::DEFAULT),
                    "OCIDefineByPos2");
            if (c.form == oci::SQLCS_NCHAR && c.kind == Kind::Text) {
                ub1 form = oci::SQLCS_NCHAR;
                l.check(l.fn.OCIAttrSet(define, oci::HTYPE_DEFINE, &form, 0, oci::ATTR_CHARSET_FORM, l.err), "OCIAttrSet");
            }
        }
    }

    int columnCount() const override { return static_cast<int>(cols_.size()); }
    QString columnName(int index) const override
    {
        return index >= 0 && index < columnCount() ? cols_[static_cast<std::size_t>(index)].name : QString();
    }

    bool fetch() override
    {
        if (onRow_ && pos_ + 1 < inBatch_) {
            ++pos_;
            return true;
        }
        onRow_ = false;
        // The server has said there is no more: a further fetch would be
        // out of sequence.
        if (!st_) return false;
        Link& l = st_->link();
        const sword rc = timed(l, timeout_, [&] {
            return l.fn.OCIStmtFetch2(st_->handle(), l.err, static_cast<ub4>(rows_), oci::FETCH_NEXT, 0, oci::DEFAULT);
        });
        if (rc == oci::SUCCESS_WITH_INFO) l.warning();
        else if (rc != oci::SUCCESS && rc != oci::NO_DATA) throw l.failure(rc, "OCIStmtFetch2");
        // The last batch may come short, with OCI_NO_DATA.
        inBatch_ = st_->attr<ub4>(oci::ATTR_ROWS_FETCHED);
        pos_ = 0;
        if (rc == oci::NO_DATA) st_.reset();  // frees the server cursor as soon as the rows are read
        if (inBatch_ == 0) return false;
        onRow_ = true;
        return true;
    }

    Value value(int index) const override
    {
        if (!onRow_ || index < 0 || index >= columnCount()) return {};
        const Column& c = cols_[static_cast<std::size_t>(index)];
        if (c.kind == Kind::Fixed) return Value::text(c.fixed);
        if (c.ind[pos_] == -1) return {};
        const char* p = c.data.data() + pos_ * c.width;
        switch (c.kind) {
        case Kind::Number:
            if (c.rcode[pos_] == oci::RCODE_TRUNCATED)
                throw DbError::ora(1406, QStringLiteral("fetched column value was truncated"));
            return numberValue(QByteArrayView(p, static_cast<qsizetype>(strnlen(p, c.width))));
        case Kind::Float: {
            float f = 0;
            std::memcpy(&f, p, sizeof f);
            return floatValue(f);
        }
        case Kind::Double: {
            double d = 0;
            std::memcpy(&d, p, sizeof d);
            return Value::number(d);
        }
        case Kind::Date: {
            OCIDate d{};
            std::memcpy(&d, p, sizeof d);
            return dateValue(d);
        }
        case Kind::Boolean: {
            int b = 0;
            std::memcpy(&b, p, sizeof b);
            return Value::text(b ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        }
        case Kind::Binary: {
            // as hexadecimal digits, as SQL*Plus shows RAW and BLOB values
            const QByteArray bytes(p, static_cast<qsizetype>(std::min<std::size_t>(c.len[pos_], c.width)));
            return bytes.isEmpty() ? Value() : Value::text(QString::fromLatin1(bytes.toHex().toUpper()));
        }
        case Kind::Text: {
            // Text cut at the size limit keeps what fits.
            const std::size_t n = c.external == oci::SQLT_STR ? strnlen(p, c.width) : std::min<std::size_t>(c.len[pos_], c.width);
            const QString s = utf8Prefix(p, static_cast<qsizetype>(n));
            return s.isEmpty() ? Value() : Value::text(s);
        }
        case Kind::Fixed:
            break;
        }
        return {};
    }

private:
    std::unique_ptr<Statement> st_;  // null once the server has no more rows
    int timeout_;
    std::vector<Column> cols_;
    std::size_t rows_ = 1;
    std::size_t inBatch_ = 0;
    std::size_t pos_ = 0;
    bool onRow_ = false;
};

// ---- session ----

class OracleSession final : public db::DriverSession {
public:
    explicit OracleSession(std::shared_ptr<Link> link) : link_(std::move(link)) {}
    ~OracleSession() override { close(); }

    ExecResult execute(const QString& sql, std::vector<BoundParam>& params, const db::ExecOptions& options) override;

    void begin() override
    {
        live();
        if (inTransaction_)
            throw DbError::ora(1453, QStringLiteral("SET TRANSACTION must be first statement of transaction"));
        inTransaction_ = true;  // Oracle opens the transaction with the first change
    }
    void commit() override { finish(true); }
    void rollback() override { finish(false); }
    bool inTransaction() const override { return inTransaction_ && link_ && !link_->dead; }  // a lost session has none

    QStringList takeWarnings() override
    {
        if (!link_) return {};
        return std::exchange(link_->warnings, {});
    }

    // What is open is rolled back (locks of a query too). Should that fail,
    // the session is dropped, not ended: ending it would commit.
    void close() override
    {
        if (!link_) return;
        if (Link& l = *link_; !l.dead) {
            const sword rc = l.fn.OCITransRollback(l.svc, l.err, oci::DEFAULT);
            if (rc == oci::SUCCESS_WITH_INFO) {
                l.warning();
            } else if (rc != oci::SUCCESS) {
                l.failure(rc, "OCITransRollback");  // notes a lost connection
                l.drop = true;
            }
        }
        inTransaction_ = false;
        link_.reset();
    }

private:
    Link& live()
    {
        if (!link_ || link_->dead) throw notConnected();
        return *link_;
    }

    void finish(bool commit)
    {
        const bool was = inTransaction_;
        inTransaction_ = false;
        if (!was) return;
        Link& l = live();
        const sword rc = commit ? l.fn.OCITransCommit(l.svc, l.err, oci::DEFAULT)
                                : l.fn.OCITransRollback(l.svc, l.err, oci::DEFAULT);
        l.check(rc, commit ? "OCITransCommit" : "OCITransRollback");
    }

    std::shared_ptr<Link> link_;
    bool inTransaction_ = false;
};

ExecResult OracleSession::execute(const QString& sql, std::vector<BoundParam>& params, const db::ExecOptions& options)
{
    Link& l = live();
    QString text;
    std::size_t bindCount = params.size();
    if (options.type == db::CommandType::StoredProcedure) {
        text = procedureBlock(sql, params);
    } else {
        const Placeholders ph = numberMarkers(sql);
        text = ph.sql;
        bindCount = std::min(bindCount, static_cast<std::size_t>(ph.count));
    }
    auto st = std::make_unique<Statement>(link_, text);
    const ub2 type = st->attr<ub2>(oci::ATTR_STMT_TYPE);
    const bool query = type == oci::STMT_SELECT;
    if (query) {
        ub4 rows = prefetchRows;
        l.check(l.fn.OCIAttrSet(st->handle(), oci::HTYPE_STMT, &rows, sizeof rows, oci::ATTR_PREFETCH_ROWS, l.err),
                "OCIAttrSet");
    }

    TemporaryLobs lobs(l);
    std::vector<BindBuffer> binds;
    binds.reserve(bindCount);  // the client keeps the buffers' addresses
    for (std::size_t i = 0; i < bindCount; ++i) {
        BindBuffer& b = binds.emplace_back(makeBind(params[i], lobs));
        OCIBind* bind = nullptr;
        l.check(l.fn.OCIBindByPos(st->handle(), &bind, l.err, static_cast<ub4>(i + 1), b.data.data(),
                                  static_cast<sb4>(b.data.size()), b.type, &b.ind, nullptr, &b.rcode, 0, nullptr,
                                  oci::DEFAULT),
                "OCIBindByPos");
    }

    // A query never commits: that would end the locks of FOR UPDATE and
    // the cursor with them.
    const ub4 mode = query || inTransaction_ ? oci::DEFAULT : oci::COMMIT_ON_SUCCESS;
    const sword rc = timed(l, options.timeoutSeconds, [&] {
        return l.fn.OCIStmtExecute(l.svc, st->handle(), l.err, query ? 0 : 1, 0, nullptr, nullptr, mode);
    });
    if (rc == oci::SUCCESS_WITH_INFO) {
        // A program unit that does not compile is created, but the
        // statement has failed.
        if (std::optional<DbError> w = l.warning(); w && w->oraCode() == compilationError) throw *w;
    } else {
        l.check(rc, "OCIStmtExecute");
    }

    for (std::size_t i = 0; i < bindCount; ++i)
        if (isOut(params[i].direction)) params[i].value = readBind(binds[i], params[i].type);

    ExecResult result;
    if (query) {
        result.cursor = std::make_unique<OracleCursor>(std::move(st), options.timeoutSeconds);
    } else if (type == oci::STMT_INSERT || type == oci::STMT_UPDATE || type == oci::STMT_DELETE
               || type == oci::STMT_MERGE) {
        result.rowsAffected = st->attr<ub4>(oci::ATTR_ROW_COUNT);
    }
    return result;
}

// ---- driver ----

class OracleDriver final : public db::Driver {
public:
    QString name() const override { return QStringLiteral("oracle"); }

    std::unique_ptr<db::DriverSession> logon(const db::LogonInfo& info) override
    {
        auto link = std::make_shared<Link>(currentClient());
        Link& l = *link;
        sword major = 0, minor = 0, update = 0, patch = 0, port = 0;
        l.fn.OCIClientVersion(&major, &minor, &update, &patch, &port);
        l.timeoutAttribute = major >= callTimeoutRelease;
        l.alloc(l.err, oci::HTYPE_ERROR);
        l.alloc(l.breakErr, oci::HTYPE_ERROR);
        l.alloc(l.srv, oci::HTYPE_SERVER);
        l.alloc(l.svc, oci::HTYPE_SVCCTX);
        l.alloc(l.ses, oci::HTYPE_SESSION);

        // The service goes as typed: a tnsnames alias, an easy-connect text,
        // or nothing for the local default.
        const QByteArray service = info.service.toUtf8();
        l.check(l.fn.OCIServerAttach(l.srv, l.err, service.isEmpty() ? nullptr : reinterpret_cast<const OraText*>(service.constData()),
                                     static_cast<sb4>(service.size()), oci::DEFAULT),
                "OCIServerAttach");
        l.attached = true;
        l.check(l.fn.OCIAttrSet(l.svc, oci::HTYPE_SVCCTX, l.srv, 0, oci::ATTR_SERVER, l.err), "OCIAttrSet");

        QByteArray user = info.user.toUtf8();
        QByteArray password = info.password.toUtf8();
        struct Wipe {
            QByteArray& bytes;
            ~Wipe() { bytes.fill('\0'); }
        } wipe{password};
        l.check(l.fn.OCIAttrSet(l.ses, oci::HTYPE_SESSION, user.data(), static_cast<ub4>(user.size()), oci::ATTR_USERNAME, l.err),
                "OCIAttrSet");
        l.check(l.fn.OCIAttrSet(l.ses, oci::HTYPE_SESSION, password.data(), static_cast<ub4>(password.size()),
                                oci::ATTR_PASSWORD, l.err),
                "OCIAttrSet");
        l.check(l.fn.OCISessionBegin(l.svc, l.err, l.ses, oci::CRED_RDBMS, oci::DEFAULT), "OCISessionBegin");
        l.begun = true;
        l.check(l.fn.OCIAttrSet(l.svc, oci::HTYPE_SVCCTX, l.ses, 0, oci::ATTR_SESSION, l.err), "OCIAttrSet");

        // Numbers come as text with '.'. The date format stays as client
        // and server set it: it is what users' date literals are read in,
        // and dates are fetched as binary values.
        auto session = std::make_unique<OracleSession>(std::move(link));
        std::vector<BoundParam> none;
        session->execute(QStringLiteral("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'"), none, db::ExecOptions{});
        return session;
    }
};

}  // namespace

std::shared_ptr<db::Driver> makeDriver() { return std::make_shared<OracleDriver>(); }

}  // namespace sirol::oracle
