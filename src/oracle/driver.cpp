#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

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
    void check(sword rc, const char* call)
    {
        if (rc != oci::SUCCESS && rc != oci::SUCCESS_WITH_INFO) throw failure(rc, call);
    }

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
};

Link::~Link()
{
    if (begun && !dead) fn.OCISessionEnd(svc, err, ses, oci::DEFAULT);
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
    sb4 code = 0;
    std::array<OraText, oci::ERROR_MAXMSG_SIZE> buf{};
    if (fn.OCIErrorGet(err, 1, nullptr, &code, buf.data(), static_cast<ub4>(buf.size()), oci::HTYPE_ERROR) != oci::SUCCESS)
        return DbError(QStringLiteral("%1 failed without an error record.").arg(name));
    buf.back() = 0;
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(buf.data()));
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    if (isConnectionLost(code)) {
        dead = true;
    } else if (attached) {
        ub4 status = oci::SERVER_NORMAL;
        if (fn.OCIAttrGet(srv, oci::HTYPE_SERVER, &status, nullptr, oci::ATTR_SERVER_STATUS, err) == oci::SUCCESS
            && status == oci::SERVER_NOT_CONNECTED)
            dead = true;
    }
    return DbError(text, code);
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
        if (rc != oci::SUCCESS && rc != oci::SUCCESS_WITH_INFO) {
            DbError e = l.failure(rc, "OCIStmtPrepare2");
            release();
            throw e;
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

// ---- binds ----

struct BindBuffer {
    std::vector<char> data;
    ub2 type = oci::SQLT_STR;
    sb2 ind = 0;
    ub2 rcode = 0;
};

bool isOut(ParamDirection d) { return d != ParamDirection::Input; }

BindBuffer makeBind(const BoundParam& p)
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
            const OCIDate d = null ? OCIDate{} : toOciDate(v.toDateTime());
            b.data.resize(sizeof d);
            std::memcpy(b.data.data(), &d, sizeof d);
        } else {
            text(v.toString().toUtf8(), 64);  // a date given as text: the session's date format reads it
        }
        break;
    case ParamType::String:
        text(null ? QByteArray() : v.toString().toUtf8(),
             p.size > 0 ? static_cast<std::size_t>(p.size) * 4 : outTextDefault);
        break;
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
        return Value::date(fromOciDate(d));
    }
    default: {
        const char* p = b.data.data();
        const auto len = static_cast<qsizetype>(strnlen(p, b.data.size()));
        if (type == ParamType::Number) return numberValue(QByteArrayView(p, len));
        const QString s = utf8Prefix(p, len);
        if (s.isEmpty()) return {};
        if (type == ParamType::Date) {
            const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (dt.isValid()) return Value::date(dt);
        }
        return Value::text(s);
    }
    }
}

// ---- cursor ----

enum class Kind { Text, Number, Double, Date, Binary };

struct Column {
    QString name;
    Kind kind = Kind::Text;
    ub2 external = oci::SQLT_STR;
    std::size_t width = 0;
    bool isLong = false;
    std::vector<char> data;
    std::vector<sb2> ind;
    std::vector<ub4> len;
    std::vector<ub2> rcode;
};

// How a column of the given server type is fetched.
Column columnFor(ub2 type, ub2 size)
{
    Column c;
    switch (type) {
    case oci::SQLT_NUM: case oci::SQLT_INT: case oci::SQLT_FLT: case oci::SQLT_VNU: case oci::SQLT_UIN:
        c.kind = Kind::Number;
        c.width = numberWidth;
        break;
    case oci::SQLT_IBFLOAT: case oci::SQLT_IBDOUBLE: case oci::SQLT_BFLOAT: case oci::SQLT_BDOUBLE:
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
        // LOB data straight into the buffer, without locators
        c.external = oci::SQLT_CHR;
        c.width = static_cast<std::size_t>(longLimit);
        c.isLong = true;
        break;
    case oci::SQLT_BLOB: case oci::SQLT_LBI:
        c.kind = Kind::Binary;
        c.external = oci::SQLT_BIN;
        c.width = static_cast<std::size_t>(longLimit);
        c.isLong = true;
        break;
    case oci::SQLT_BIN:
        c.width = std::size_t{size} * 2 + 1;  // RAW as hex text
        break;
    default:
        // Character data may grow in the conversion to UTF-8; dates with
        // time zones, intervals and row ids come as text too.
        c.width = std::max<std::size_t>(std::size_t{size} * 4, 64) + 1;
        break;
    }
    return c;
}

class OracleCursor final : public db::DriverCursor {
public:
    explicit OracleCursor(std::unique_ptr<Statement> st) : st_(std::move(st))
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
            ub2 type = 0, size = 0;
            OraText* name = nullptr;
            ub4 nameLen = 0;
            l.check(l.fn.OCIAttrGet(param, oci::DTYPE_PARAM, &type, nullptr, oci::ATTR_DATA_TYPE, l.err), "OCIAttrGet");
            l.check(l.fn.OCIAttrGet(param, oci::DTYPE_PARAM, &size, nullptr, oci::ATTR_DATA_SIZE, l.err), "OCIAttrGet");
            l.check(l.fn.OCIAttrGet(param, oci::DTYPE_PARAM, &name, &nameLen, oci::ATTR_NAME, l.err), "OCIAttrGet");
            Column c = columnFor(type, size);
            c.name = QString::fromUtf8(reinterpret_cast<const char*>(name), static_cast<qsizetype>(nameLen));
            rowBytes += c.width + sizeof(sb2) + sizeof(ub4) + sizeof(ub2);
            anyLong = anyLong || c.isLong;
            cols_.push_back(std::move(c));
        }
        // Array fetches for speed; one row at a time when a LONG or LOB is in it.
        rows_ = anyLong ? 1 : std::clamp<std::size_t>(arrayBudget / std::max<std::size_t>(rowBytes, 1), 1, maxArrayRows);
        for (std::size_t i = 0; i < cols_.size(); ++i) {
            Column& c = cols_[i];
            c.data.assign(c.width * rows_, '\0');
            c.ind.assign(rows_, 0);
            c.len.assign(rows_, 0);
            c.rcode.assign(rows_, 0);
            OCIDefine* define = nullptr;
            l.check(l.fn.OCIDefineByPos2(st_->handle(), &define, l.err, static_cast<ub4>(i + 1), c.data.data(),
                                         static_cast<sb8>(c.width), c.external, c.ind.data(), c.len.data(),
                                         c.rcode.data(), oci::DEFAULT),
                    "OCIDefineByPos2");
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
        if (!st_) return false;
        Link& l = st_->link();
        const sword rc = l.fn.OCIStmtFetch2(st_->handle(), l.err, static_cast<ub4>(rows_), oci::FETCH_NEXT, 0, oci::DEFAULT);
        if (rc != oci::SUCCESS && rc != oci::SUCCESS_WITH_INFO && rc != oci::NO_DATA) throw l.failure(rc, "OCIStmtFetch2");
        // The last batch may come short, with OCI_NO_DATA.
        inBatch_ = st_->attr<ub4>(oci::ATTR_ROWS_FETCHED);
        pos_ = 0;
        if (rc == oci::NO_DATA) {
            end_ = true;
            if (inBatch_ == 0) {
                st_.reset();  // frees the server cursor as soon as the rows are read
                return false;
            }
        }
        if (inBatch_ == 0) return false;
        onRow_ = true;
        return true;
    }

    Value value(int index) const override
    {
        if (!onRow_ || index < 0 || index >= columnCount()) return {};
        const Column& c = cols_[static_cast<std::size_t>(index)];
        if (c.ind[pos_] == -1) return {};
        const char* p = c.data.data() + pos_ * c.width;
        switch (c.kind) {
        case Kind::Number:
            if (c.rcode[pos_] == oci::RCODE_TRUNCATED)
                throw DbError::ora(1406, QStringLiteral("fetched column value was truncated"));
            return numberValue(QByteArrayView(p, static_cast<qsizetype>(strnlen(p, c.width))));
        case Kind::Double: {
            double d = 0;
            std::memcpy(&d, p, sizeof d);
            return Value::number(d);
        }
        case Kind::Date: {
            OCIDate d{};
            std::memcpy(&d, p, sizeof d);
            return Value::date(fromOciDate(d));
        }
        case Kind::Binary: {
            const QByteArray bytes(p, static_cast<qsizetype>(std::min<std::size_t>(c.len[pos_], c.width)));
            return bytes.isEmpty() ? Value() : Value::text(QString::fromLatin1(bytes.toHex().toUpper()));
        }
        case Kind::Text: {
            // Text cut at the size limit keeps what fits.
            const std::size_t n = c.external == oci::SQLT_STR ? strnlen(p, c.width) : std::min<std::size_t>(c.len[pos_], c.width);
            const QString s = utf8Prefix(p, static_cast<qsizetype>(n));
            return s.isEmpty() ? Value() : Value::text(s);
        }
        }
        return {};
    }

private:
    std::unique_ptr<Statement> st_;
    std::vector<Column> cols_;
    std::size_t rows_ = 1;
    std::size_t inBatch_ = 0;
    std::size_t pos_ = 0;
    bool onRow_ = false;
    bool end_ = false;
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
    bool inTransaction() const override { return inTransaction_; }

    void close() override
    {
        if (!link_) return;
        if (inTransaction_ && !link_->dead) link_->fn.OCITransRollback(link_->svc, link_->err, oci::DEFAULT);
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

    std::vector<BindBuffer> binds;
    binds.reserve(bindCount);  // the client keeps the buffers' addresses
    for (std::size_t i = 0; i < bindCount; ++i) {
        BindBuffer& b = binds.emplace_back(makeBind(params[i]));
        OCIBind* bind = nullptr;
        l.check(l.fn.OCIBindByPos(st->handle(), &bind, l.err, static_cast<ub4>(i + 1), b.data.data(),
                                  static_cast<sb4>(b.data.size()), b.type, &b.ind, nullptr, &b.rcode, 0, nullptr,
                                  oci::DEFAULT),
                "OCIBindByPos");
    }

    sword rc = oci::SUCCESS;
    {
        Watchdog dog(options.timeoutSeconds, [&l] { l.fn.OCIBreak(l.svc, l.breakErr); });
        rc = l.fn.OCIStmtExecute(l.svc, st->handle(), l.err, query ? 0 : 1, 0, nullptr, nullptr,
                                 inTransaction_ ? oci::DEFAULT : oci::COMMIT_ON_SUCCESS);
        if (dog.stop()) l.fn.OCIReset(l.svc, l.breakErr);
    }
    l.check(rc, "OCIStmtExecute");

    for (std::size_t i = 0; i < bindCount; ++i)
        if (isOut(params[i].direction)) params[i].value = readBind(binds[i], params[i].type);

    ExecResult result;
    if (query) {
        result.cursor = std::make_unique<OracleCursor>(std::move(st));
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

        // Numbers come as text with '.', dates in one known form.
        auto session = std::make_unique<OracleSession>(std::move(link));
        std::vector<BoundParam> none;
        for (const char* setting : {"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'",
                                    "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'"})
            session->execute(QString::fromLatin1(setting), none, db::ExecOptions{});
        return session;
    }
};

}  // namespace

std::shared_ptr<db::Driver> makeDriver() { return std::make_shared<OracleDriver>(); }

}  // namespace sirol::oracle
