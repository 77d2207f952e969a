// A stand-in for the Oracle client library, for tests: it exports the OCI
// entry points the driver uses, with their documented signatures, return
// codes, indicators and error records, and answers them from a demo
// instance. The instance folder comes from $SIROL_STANDIN_INSTANCE, read at
// each OCIServerAttach.
//
// Where a real client and the demo instance could differ, the stand-in
// keeps to the client: only :name placeholders (a "?" is ORA-00911), no
// implicit commit (only OCI_COMMIT_ON_SUCCESS or OCITransCommit commit),
// numbers written with the session's NLS_NUMERIC_CHARACTERS (",." until
// the session changes it), truncation reported through indicators and
// column return codes with OCI_SUCCESS_WITH_INFO, OCI_NO_DATA with the
// last short batch and ORA-01002 for a fetch after it, handles checked for
// their type on every call, OCISessionEnd committing what is open while a
// session dropped without it rolls back, ORA-24344 with OCI_SUCCESS_WITH_INFO
// for a program unit that does not compile, ORA-00932 for a text define of a
// type that has no text form, ORA-01461 for a text bind over 4000 bytes in
// SQL (stricter than a server, which takes it for LONG and LOB targets), the
// call time-out attribute only from client release 18 on.
//
// Exported hooks named sirolStandin... let tests describe columns as other
// types, inject failures, warnings and slow fetches, and read state back.

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <QRegularExpression>

#include "common/db/error.h"
#include "oracle/oci_api.h"
#include "sim/instance.h"
#include "sim/procedures.h"
#include "sim/sim.h"
#include "standin_text.h"

namespace oci = sirol::oracle::oci;
namespace db = sirol::db;

namespace standin {

constexpr ub4 kMagic = 0x53544E44;

struct Handle {
    explicit Handle(ub4 t) : type(t) {}
    virtual ~Handle() = default;
    ub4 magic = kMagic;
    ub4 type;
};

// A break sent to a service context: it ends the call in progress, or the
// next call when none is.
struct BreakState {
    std::mutex mutex;
    std::condition_variable wake;
    bool inCall = false;
    bool broken = false;
    bool pending = false;
    bool timed = false;  // the call time-out attribute is set
    std::chrono::steady_clock::time_point deadline;
};

thread_local BreakState* currentCall = nullptr;
thread_local bool connectionDropped = false;  // set by SIROL_STANDIN.DROP

enum class Waited { Done, Broken, TimedOut };

// Waits inside a call as a server at work would: a break or the call's
// time-out ends it early.
Waited waitInCall(BreakState* b, std::chrono::milliseconds span)
{
    if (!b) return Waited::Done;
    std::unique_lock lock(b->mutex);
    auto until = std::chrono::steady_clock::now() + span;
    const bool timesOut = b->timed && b->deadline < until;
    if (timesOut) until = b->deadline;
    if (b->wake.wait_until(lock, until, [b] { return b->broken; })) return Waited::Broken;
    return timesOut ? Waited::TimedOut : Waited::Done;
}

// The client release the stand-in claims; SIROL_STANDIN_CLIENT_VERSION
// ("12", "19.3") changes it.
int clientMajor()
{
    const QString v = qEnvironmentVariable("SIROL_STANDIN_CLIENT_VERSION", QStringLiteral("19"));
    return v.section(u'.', 0, 0).toInt();
}

struct Nls {
    QChar decimal = u',';
    QString dateFormat = QStringLiteral("DD-MON-RR");
};

struct Column {
    QByteArray name;
    ub2 type = 1;  // SQLT_CHR: VARCHAR2
    ub2 size = 0;
    ub1 csform = 1;       // SQLCS_NCHAR (2) for NCHAR, NVARCHAR2, NCLOB
    QByteArray typeName;  // of an object type
};

}  // namespace standin

struct OCIEnv : standin::Handle {
    OCIEnv() : Handle(oci::HTYPE_ENV) {}
    bool has = false;  // the record of a failed creation
    sb4 code = 0;
    std::string text;
};

struct OCIError : standin::Handle {
    OCIError() : Handle(oci::HTYPE_ERROR) {}
    bool has = false;
    sb4 code = 0;
    std::string text;
};

struct OCIServer : standin::Handle {
    OCIServer() : Handle(oci::HTYPE_SERVER) {}
    bool attached = false;
    bool connected = false;
    QString service;
    std::shared_ptr<db::Driver> driver;
    std::set<OCISession*> sessions;  // begun over this connection
};

struct OCISession : standin::Handle {
    OCISession() : Handle(oci::HTYPE_SESSION) {}
    ~OCISession() override;
    QString user, password;
    std::unique_ptr<db::DriverSession> sim;
    standin::Nls nls;
    OCIServer* server = nullptr;
};

struct OCISvcCtx : standin::Handle {
    OCISvcCtx() : Handle(oci::HTYPE_SVCCTX) {}
    OCIServer* server = nullptr;
    OCISession* session = nullptr;
    standin::BreakState brk;
    ub4 callTimeoutMs = 0;
};

struct OCIBind : standin::Handle {
    OCIBind() : Handle(oci::HTYPE_BIND) {}
    void* valuep = nullptr;
    sb4 size = 0;
    ub2 dty = 0;
    sb2* indp = nullptr;
    ub2* alenp = nullptr;
    ub2* rcodep = nullptr;
};

struct OCIDefine : standin::Handle {
    OCIDefine() : Handle(oci::HTYPE_DEFINE) {}
    void* valuep = nullptr;
    sb8 size = 0;
    ub2 dty = 0;
    sb2* indp = nullptr;
    ub4* rlenp = nullptr;
    ub2* rcodep = nullptr;
    ub1 csform = oci::SQLCS_IMPLICIT;
};

struct OCILobLocator : standin::Handle {
    OCILobLocator() : Handle(oci::DTYPE_LOB) {}
    bool temporary = false;
    QByteArray data;
};

struct OCIParam : standin::Handle {
    OCIParam() : Handle(oci::DTYPE_PARAM) {}
    OCIStmt* owner = nullptr;
    standin::Column column;
};

struct OCIStmt : standin::Handle {
    OCIStmt() : Handle(oci::HTYPE_STMT) {}
    ~OCIStmt() override;
    OCISvcCtx* svc = nullptr;
    QString text;
    ub2 stmtType = 0;
    ub4 prefetch = 1;
    std::map<ub4, std::unique_ptr<OCIBind>> binds;
    std::map<ub4, std::unique_ptr<OCIDefine>> defines;
    std::set<OCIParam*> params;
    bool hasResult = false;
    std::vector<standin::Column> columns;
    std::vector<std::vector<db::Value>> rows;
    std::size_t next = 0;
    ub4 rowCount = 0;
    ub4 rowsFetched = 0;
    bool ended = false;        // OCI_NO_DATA was returned
    bool lockLost = false;     // a FOR UPDATE query whose execution committed
    std::size_t prefetched = 0;  // rows that came with the execution
};

namespace standin {

// Every live handle, so that a freed or foreign pointer is caught.
struct Registry {
    std::mutex mutex;
    std::unordered_map<const void*, Handle*> live;
    std::string lastStatement;
    std::string lastDateFormat;  // of the session that ran the last statement
    int temporaries = 0;         // temporary LOBs not freed
    // Set by the hooks
    std::map<std::string, int> failNext;           // entry point -> ORA code
    std::map<QString, int> passwordWarnings;       // user -> days
    std::map<QByteArray, Column> describeAs;       // column name -> description
    int fetchDelayMs = 0;
};

Registry& registry()
{
    static Registry r;
    return r;
}

template <class T>
T* add(T* h)
{
    const std::lock_guard lock(registry().mutex);
    registry().live[static_cast<const void*>(h)] = h;
    return h;
}

void forget(const void* h)
{
    const std::lock_guard lock(registry().mutex);
    registry().live.erase(h);
}

template <class T>
T* as(const void* h, ub4 type)
{
    if (!h) return nullptr;
    const std::lock_guard lock(registry().mutex);
    const auto it = registry().live.find(h);
    if (it == registry().live.end() || it->second->magic != kMagic || it->second->type != type) return nullptr;
    return static_cast<T*>(it->second);
}

// ---- error records ----

sword fail(OCIError* e, int code, const QString& message)
{
    e->has = true;
    e->code = code;
    e->text = QStringLiteral("ORA-%1: %2\n").arg(code, 5, 10, QLatin1Char('0')).arg(message).toStdString();
    return oci::ERROR;
}

sword fail(OCIError* e, const db::DbError& error)
{
    e->has = true;
    int code = error.oraCode();
    static const QRegularExpression ora(QStringLiteral("^ORA-(\\d{5})"));
    if (const auto m = ora.match(error.description()); code == 0 && m.hasMatch()) code = m.captured(1).toInt();
    e->code = code;
    e->text = (error.description() + u'\n').toStdString();
    return oci::ERROR;
}

sword info(OCIError* e, int code, const QString& message)
{
    fail(e, code, message);
    return oci::SUCCESS_WITH_INFO;
}

void clear(OCIError* e)
{
    e->has = false;
    e->code = 0;
    e->text.clear();
}

// Errors after which the network connection is gone, and those after which
// the server has ended the session but the connection stands.
bool lostConnection(int code)
{
    static const std::set<int> codes{3113, 3114, 3122, 3135, 12153, 12537, 12547, 12570, 12583, 28511};
    return codes.count(code) != 0;
}
bool sessionEnded(int code)
{
    static const std::set<int> codes{22, 28, 31, 45, 378, 602, 603, 609, 1012, 1041, 1043, 1089, 1092, 2396, 27146, 56600};
    return codes.count(code) != 0;
}

// A failure set by sirolStandinFailNext for the named entry point, once.
int injected(const char* call)
{
    const std::lock_guard lock(registry().mutex);
    auto& f = registry().failNext;
    const auto it = f.find(call);
    if (it == f.end()) return 0;
    const int code = it->second;
    f.erase(it);
    return code;
}

sword injectedFailure(OCIError* err, int code)
{
    return fail(err, code, QStringLiteral("error injected by the test"));
}

// ---- the demo instance ----

std::shared_ptr<db::Driver> simDriver(const QString& folder)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<db::Driver>> drivers;
    const std::lock_guard lock(mutex);
    auto& d = drivers[folder];
    if (!d) d = sirol::sim::makeDriver(folder);
    return d;
}

// Procedures the tests call, kept here rather than in the demo instance.
void registerProcedures()
{
    using sirol::sim::registerProcedure;
    registerProcedure(QStringLiteral("SIROL_STANDIN.NUMBER_TEXT"), [](auto&, std::vector<db::BoundParam>& p) {
        static const QRegularExpression number(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
        const QString text = p.at(0).value.toString();
        if (!number.match(text).hasMatch())
            throw db::DbError::ora(6502, QStringLiteral("PL/SQL: numeric or value error: character to number conversion error"));
        p.at(1).value = db::Value::number(text.trimmed());
    });
    registerProcedure(QStringLiteral("SIROL_STANDIN.ADD_DAYS"), [](auto&, std::vector<db::BoundParam>& p) {
        const QDateTime d = p.at(0).value.toDateTime();
        p.at(0).value = d.isValid() ? db::Value::date(d.addDays(p.at(1).value.toLongLong())) : db::Value();
    });
    registerProcedure(QStringLiteral("SIROL_STANDIN.TWICE"), [](auto&, std::vector<db::BoundParam>& p) {
        p.at(0).value = db::Value::number(2 * p.at(1).value.toLongLong());
    });
    registerProcedure(QStringLiteral("SIROL_STANDIN.SLEEP"), [](auto&, std::vector<db::BoundParam>& p) {
        switch (waitInCall(currentCall, std::chrono::milliseconds(static_cast<long long>(p.at(0).value.toDouble() * 1000)))) {
        case Waited::Done: return;
        case Waited::Broken: throw db::DbError::ora(1013, QStringLiteral("user requested cancel of current operation"));
        case Waited::TimedOut: throw db::DbError::ora(3156, QStringLiteral("OCI call timed out"));
        }
    });
    registerProcedure(QStringLiteral("SIROL_STANDIN.FAIL"), [](auto&, std::vector<db::BoundParam>& p) {
        throw db::DbError::ora(static_cast<int>(p.at(0).value.toLongLong()), p.at(1).value.toString());
    });
    // The network goes, and the call fails with the given error.
    registerProcedure(QStringLiteral("SIROL_STANDIN.DROP"), [](auto&, std::vector<db::BoundParam>& p) {
        connectionDropped = true;
        throw db::DbError::ora(static_cast<int>(p.at(0).value.toLongLong()), p.at(1).value.toString());
    });
}

// ---- values in and out of the caller's buffers ----

struct BindValue {
    db::ParamType type = db::ParamType::String;
    db::Value value;
};

// The longest text a SQL statement takes as a character bind; a longer one
// is sent as LONG.
constexpr std::size_t maxSqlText = 4000;

// Reads a bind buffer; an error number when the type or size is not one a
// client could send, or the server would refuse.
int readBind(const OCIBind& b, BindValue& out, bool plsql)
{
    if (b.indp && *b.indp == -1) {
        out.type = b.dty == oci::SQLT_INT ? db::ParamType::Integer
                 : b.dty == oci::SQLT_ODT ? db::ParamType::Date : db::ParamType::String;
        return 0;
    }
    const char* p = static_cast<const char*>(b.valuep);
    switch (b.dty) {
    case oci::SQLT_STR: case oci::SQLT_CHR: {
        const std::size_t n = b.dty == oci::SQLT_STR ? strnlen(p, static_cast<std::size_t>(b.size))
                              : b.alenp ? *b.alenp : static_cast<std::size_t>(b.size);
        if (!plsql && n > maxSqlText) return 1461;
        out.value = n == 0 ? db::Value() : db::Value::text(QString::fromUtf8(p, static_cast<qsizetype>(n)));
        return 0;
    }
    case oci::SQLT_CLOB: {
        if (b.size != static_cast<sb4>(sizeof(void*))) return 3115;
        void* locator = nullptr;
        std::memcpy(&locator, p, sizeof locator);
        const auto* lob = as<OCILobLocator>(locator, oci::DTYPE_LOB);
        if (!lob) return 3115;
        out.value = lob->data.isEmpty() ? db::Value() : db::Value::text(QString::fromUtf8(lob->data));
        return 0;
    }
    case oci::SQLT_INT: {
        long long n = 0;
        switch (b.size) {
        case 1: n = *reinterpret_cast<const signed char*>(p); break;
        case 2: { sb2 v; std::memcpy(&v, p, 2); n = v; break; }
        case 4: { sb4 v; std::memcpy(&v, p, 4); n = v; break; }
        case 8: std::memcpy(&n, p, 8); break;
        default: return 3115;
        }
        out.type = db::ParamType::Integer;
        out.value = db::Value::number(n);
        return 0;
    }
    case oci::SQLT_ODT: {
        if (b.size < static_cast<sb4>(sizeof(OCIDate))) return 3115;
        OCIDate d;
        std::memcpy(&d, p, sizeof d);
        const QDateTime dt(QDate(d.OCIDateYYYY, d.OCIDateMM, d.OCIDateDD),
                           QTime(d.OCIDateTime.OCITimeHH, d.OCIDateTime.OCITimeMI, d.OCIDateTime.OCITimeSS));
        if (!dt.isValid()) return 1847;
        out.type = db::ParamType::Date;
        out.value = db::Value::date(dt);
        return 0;
    }
    default:
        return 3115;
    }
}

// Text of a value as the server converts it to a character type.
QString serverText(const db::Value& v, const Nls& nls)
{
    switch (v.kind()) {
    case db::Value::Kind::Number: return oracleNumber(v.exact(), nls.decimal);
    case db::Value::Kind::Date: return oracleDate(v.toDateTime(), nls.dateFormat);
    default: return v.toString();
    }
}

// Writes an out value of a PL/SQL call into its bind buffer.
sword writeBind(OCIBind& b, const db::Value& v, const Nls& nls, OCIError* err)
{
    if (v.isNull()) {
        if (!b.indp) return fail(err, 1405, QStringLiteral("fetched column value is NULL"));
        *b.indp = -1;
        if (b.alenp) *b.alenp = 0;
        return oci::SUCCESS;
    }
    char* p = static_cast<char*>(b.valuep);
    switch (b.dty) {
    case oci::SQLT_STR: case oci::SQLT_CHR: {
        const QByteArray bytes = serverText(v, nls).toUtf8();
        const std::size_t need = static_cast<std::size_t>(bytes.size()) + (b.dty == oci::SQLT_STR ? 1 : 0);
        if (need > static_cast<std::size_t>(b.size))
            return fail(err, 6502, QStringLiteral("PL/SQL: numeric or value error: character string buffer too small"));
        std::memcpy(p, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (b.dty == oci::SQLT_STR) p[bytes.size()] = '\0';
        if (b.alenp) *b.alenp = static_cast<ub2>(bytes.size());
        break;
    }
    case oci::SQLT_INT: {
        bool ok = v.kind() == db::Value::Kind::Number;
        if (!ok) v.toString().toLongLong(&ok);
        if (!ok || b.size != 8)
            return fail(err, 6502, QStringLiteral("PL/SQL: numeric or value error: character to number conversion error"));
        const long long n = v.toLongLong();
        std::memcpy(p, &n, sizeof n);
        break;
    }
    case oci::SQLT_ODT: {
        std::optional<QDateTime> dt;
        if (v.kind() == db::Value::Kind::Date) dt = v.toDateTime();
        else dt = parseOracleDate(v.toString(), nls.dateFormat);
        if (!dt) return fail(err, 1858, QStringLiteral("a non-numeric character was found where a numeric was expected"));
        OCIDate d{};
        d.OCIDateYYYY = static_cast<sb2>(dt->date().year());
        d.OCIDateMM = static_cast<ub1>(dt->date().month());
        d.OCIDateDD = static_cast<ub1>(dt->date().day());
        d.OCIDateTime = {static_cast<ub1>(dt->time().hour()), static_cast<ub1>(dt->time().minute()),
                         static_cast<ub1>(dt->time().second())};
        std::memcpy(p, &d, sizeof d);
        break;
    }
    default:
        return fail(err, 3115, QStringLiteral("unsupported network datatype or representation"));
    }
    if (b.indp) *b.indp = 0;
    if (b.rcodep) *b.rcodep = 0;
    return oci::SUCCESS;
}

enum class Cell { Ok, Null, Truncated, Inconsistent, FormMismatch };

// Types a server has no conversion to text for.
bool withoutText(ub2 type)
{
    switch (type) {
    case oci::SQLT_NTY: case oci::SQLT_REF: case oci::SQLT_BFILE: case oci::SQLT_RSET: case oci::SQLT_JSON:
    case oci::SQLT_VEC: case oci::SQLT_BOL: case oci::SQLT_BLOB:
        return true;
    default:
        return false;
    }
}

bool binaryNumber(ub2 type) { return type == oci::SQLT_IBFLOAT || type == oci::SQLT_IBDOUBLE; }
bool rawBytes(ub2 type) { return type == oci::SQLT_BIN || type == oci::SQLT_LBI || type == oci::SQLT_BLOB; }

// Writes one fetched value into row r of a define.
Cell writeCell(const OCIDefine& d, std::size_t r, const db::Value& v, const Column& col, const Nls& nls)
{
    char* p = static_cast<char*>(d.valuep) + r * static_cast<std::size_t>(d.size);
    auto mark = [&](sb2 ind, ub4 len, ub2 rcode) {
        if (d.indp) d.indp[r] = ind;
        if (d.rlenp) d.rlenp[r] = len;
        if (d.rcodep) d.rcodep[r] = rcode;
    };
    if (v.isNull()) {
        mark(-1, 0, oci::RCODE_NULL);
        return Cell::Null;
    }
    const bool number = col.type == oci::SQLT_NUM || binaryNumber(col.type);
    const bool date = col.type == oci::SQLT_DAT;
    const bool clob = col.type == oci::SQLT_CLOB;
    switch (d.dty) {
    case oci::SQLT_STR: case oci::SQLT_CHR: case oci::SQLT_LNG: {
        if (withoutText(col.type)) return Cell::Inconsistent;
        if (clob && d.dty == oci::SQLT_STR) return Cell::Inconsistent;  // not a type of the LOB data interface
        if (clob && col.csform != d.csform) return Cell::FormMismatch;  // NCLOB data wants the national form
        // RAW comes as its hexadecimal digits
        const QByteArray bytes = rawBytes(col.type) ? v.toString().toUpper().toUtf8() : serverText(v, nls).toUtf8();
        const std::size_t room = static_cast<std::size_t>(d.size) - (d.dty == oci::SQLT_STR ? 1 : 0);
        const std::size_t n = std::min(room, static_cast<std::size_t>(bytes.size()));
        std::memcpy(p, bytes.constData(), n);
        if (d.dty == oci::SQLT_STR) p[n] = '\0';
        if (n < static_cast<std::size_t>(bytes.size())) {
            mark(bytes.size() <= 32767 ? static_cast<sb2>(bytes.size()) : sb2{-2}, static_cast<ub4>(n), oci::RCODE_TRUNCATED);
            return Cell::Truncated;
        }
        mark(0, static_cast<ub4>(n), 0);
        return Cell::Ok;
    }
    case oci::SQLT_ODT: {
        if (!date || d.size < static_cast<sb8>(sizeof(OCIDate))) return Cell::Inconsistent;
        const QDateTime dt = v.toDateTime();
        OCIDate o{};
        o.OCIDateYYYY = static_cast<sb2>(dt.date().year());
        o.OCIDateMM = static_cast<ub1>(dt.date().month());
        o.OCIDateDD = static_cast<ub1>(dt.date().day());
        o.OCIDateTime = {static_cast<ub1>(dt.time().hour()), static_cast<ub1>(dt.time().minute()),
                         static_cast<ub1>(dt.time().second())};
        std::memcpy(p, &o, sizeof o);
        mark(0, sizeof o, 0);
        return Cell::Ok;
    }
    case oci::SQLT_BDOUBLE: case oci::SQLT_FLT: {
        if (!number || d.size != 8) return Cell::Inconsistent;
        const double x = v.toDouble();
        std::memcpy(p, &x, sizeof x);
        mark(0, sizeof x, 0);
        return Cell::Ok;
    }
    case oci::SQLT_BFLOAT: {
        if (!number || d.size != 4) return Cell::Inconsistent;
        const auto x = static_cast<float>(v.toDouble());
        std::memcpy(p, &x, sizeof x);
        mark(0, sizeof x, 0);
        return Cell::Ok;
    }
    case oci::SQLT_BOL: {
        if (col.type != oci::SQLT_BOL || d.size != 4) return Cell::Inconsistent;
        const int x = v.kind() == db::Value::Kind::Number ? (v.toLongLong() != 0)
                                                          : v.toString().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
        std::memcpy(p, &x, sizeof x);
        mark(0, sizeof x, 0);
        return Cell::Ok;
    }
    case oci::SQLT_BIN: case oci::SQLT_LBI: {
        if (!rawBytes(col.type)) return Cell::Inconsistent;
        const QByteArray bytes = QByteArray::fromHex(v.toString().toLatin1());
        const std::size_t n = std::min(static_cast<std::size_t>(d.size), static_cast<std::size_t>(bytes.size()));
        std::memcpy(p, bytes.constData(), n);
        if (n < static_cast<std::size_t>(bytes.size())) {
            mark(bytes.size() <= 32767 ? static_cast<sb2>(bytes.size()) : sb2{-2}, static_cast<ub4>(n), oci::RCODE_TRUNCATED);
            return Cell::Truncated;
        }
        mark(0, static_cast<ub4>(n), 0);
        return Cell::Ok;
    }
    case oci::SQLT_INT: {
        if (!number || d.size != 8) return Cell::Inconsistent;
        const long long x = v.toLongLong();
        std::memcpy(p, &x, sizeof x);
        mark(0, sizeof x, 0);
        return Cell::Ok;
    }
    default:
        return Cell::Inconsistent;
    }
}

// The length a declared CHAR(n) or NCHAR(n) type gives, or 0.
int fixedLength(const QString& declared, bool& national)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(N?)CHAR\\s*\\(\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = form.match(declared);
    national = m.hasMatch() && !m.captured(1).isEmpty();
    return m.hasMatch() ? m.captured(2).toInt() : 0;
}

// Describes a result the way a server would: a column holding only
// numbers is a NUMBER, only dates a DATE, a declared CHAR or NCHAR its
// fixed length, other text up to 4000 bytes a VARCHAR2 of the longest
// value, longer text a CLOB.
std::vector<Column> describe(const std::vector<QString>& names, const std::vector<QString>& types,
                             const std::vector<std::vector<db::Value>>& rows, const Nls& nls)
{
    std::vector<Column> cols(names.size());
    for (std::size_t c = 0; c < names.size(); ++c) {
        bool numbers = false, dates = false, texts = false;
        qsizetype longest = 0;
        for (const auto& row : rows) {
            const db::Value& v = row[c];
            numbers = numbers || v.kind() == db::Value::Kind::Number;
            dates = dates || v.kind() == db::Value::Kind::Date;
            texts = texts || v.kind() == db::Value::Kind::Text;
            if (!v.isNull()) longest = std::max(longest, serverText(v, nls).toUtf8().size());
        }
        Column& col = cols[c];
        col.name = names[c].toUtf8();
        if (numbers && !dates && !texts) {
            col.type = oci::SQLT_NUM;
            col.size = 22;
        } else if (dates && !numbers && !texts) {
            col.type = oci::SQLT_DAT;
            col.size = 7;
        } else if (bool national = false; !numbers && !dates && fixedLength(types[c], national) > 0) {
            // AL16UTF16 takes two bytes a character
            const int length = fixedLength(types[c], national);
            col.type = oci::SQLT_AFC;
            col.size = static_cast<ub2>(std::max<qsizetype>(national ? 2 * length : length, longest));
            if (national) col.csform = 2;
        } else if (longest > 4000) {
            col.type = oci::SQLT_CLOB;
            col.size = 4000;
        } else {
            col.type = oci::SQLT_CHR;
            col.size = static_cast<ub2>(longest);
        }
        const std::lock_guard lock(registry().mutex);
        if (const auto it = registry().describeAs.find(col.name); it != registry().describeAs.end()) {
            const QByteArray name = col.name;
            col = it->second;
            col.name = name;
        }
    }
    return cols;
}

// ---- one execution ----

struct CallGuard {
    CallGuard(BreakState& b, ub4 timeoutMs) : brk(b), timeout(timeoutMs) {}
    ~CallGuard()
    {
        const std::lock_guard lock(brk.mutex);
        brk.inCall = false;
        currentCall = nullptr;
    }
    // False when a break was waiting for this call.
    bool enter()
    {
        const std::lock_guard lock(brk.mutex);
        brk.inCall = true;
        brk.broken = false;
        brk.timed = timeout > 0;
        brk.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
        currentCall = &brk;
        if (!brk.pending) return true;
        brk.pending = false;
        return false;
    }
    bool broken()
    {
        const std::lock_guard lock(brk.mutex);
        return brk.broken;
    }
    BreakState& brk;
    ub4 timeout;
};

sword cancelled(OCIError* err) { return fail(err, 1013, QStringLiteral("user requested cancel of current operation")); }

sword alive(OCISvcCtx* svc, OCIError* err)
{
    if (!svc->server || !svc->server->attached || !svc->server->connected)
        return fail(err, 3114, QStringLiteral("not connected to ORACLE"));
    if (!svc->session || !svc->session->sim) return fail(err, 1012, QStringLiteral("not logged on"));
    return oci::SUCCESS;
}

// Whether a CREATE statement of a program unit would compile. The stand-in
// judges only that the unit's text ends as a block does, with END [name];
// anything else (a view, a table) counts as compiling.
bool compiles(const QString& sql)
{
    static const QRegularExpression unit(
        QStringLiteral(R"(^\s*CREATE\s+(?:OR\s+REPLACE\s+)?(?:(?:NON)?EDITIONABLE\s+)?(PROCEDURE|FUNCTION|PACKAGE|TRIGGER|TYPE\s+BODY)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression end(QStringLiteral(R"(\bEND(?:\s+[\w$#"]+)?\s*;\s*(?:/\s*)?$)"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression comments(QStringLiteral(R"(--[^\n]*|/\*.*?\*/)"), QRegularExpression::DotMatchesEverythingOption);
    if (!unit.match(sql).hasMatch()) return true;
    QString text = sql;
    text.remove(comments);
    return end.match(text).hasMatch();
}

sword run(OCISvcCtx* svc, OCIStmt* st, OCIError* err, ub4 iters, ub4 mode)
{
    OCISession& ses = *svc->session;
    db::DriverSession& sim = *ses.sim;
    const bool query = st->stmtType == 1;
    if (query && iters != 0) return fail(err, 24333, QStringLiteral("zero iteration count (the stand-in fetches only with OCIStmtFetch2)"));
    if (!query && iters == 0) return fail(err, 24333, QStringLiteral("zero iteration count"));

    const Scanned scanned = scan(st->text);
    if (scanned.questionMark) return fail(err, 911, QStringLiteral("invalid character"));

    // Positions: each placeholder in SQL, each distinct name in PL/SQL.
    const bool plsql = st->stmtType == 8 || st->stmtType == 9;
    QStringList positions;
    std::vector<int> occurrence;  // placeholder -> position index
    for (const QString& name : scanned.names) {
        qsizetype at = plsql ? positions.indexOf(name) : -1;
        if (at < 0) {
            positions << name;
            at = positions.size() - 1;
        }
        occurrence.push_back(static_cast<int>(at));
    }
    for (const auto& [pos, bind] : st->binds)
        if (pos > static_cast<ub4>(positions.size())) return fail(err, 1036, QStringLiteral("illegal variable name/number"));
    std::vector<BindValue> values(static_cast<std::size_t>(positions.size()));
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const auto it = st->binds.find(static_cast<ub4>(i + 1));
        if (it == st->binds.end()) return fail(err, 1008, QStringLiteral("not all variables bound"));
        if (const int code = readBind(*it->second, values[static_cast<std::size_t>(i)], plsql))
            return fail(err, code, code == 1847   ? QStringLiteral("day of month must be between 1 and last day of month")
                                   : code == 1461 ? QStringLiteral("can bind a LONG value only for insert into a LONG column")
                                                  : QStringLiteral("unsupported network datatype or representation"));
    }

    static const QRegularExpression alter(QStringLiteral(R"(^\s*ALTER\s+SESSION\s+SET\s+(\w+)\s*=\s*'([^']*)'\s*$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression call(
        QStringLiteral(R"(^\s*BEGIN\s+(?::(\w+)\s*:=\s*)?([A-Za-z][\w$#]*(?:\.[A-Za-z][\w$#]*){0,2})\s*)"
                       R"((?:\(\s*((?::\w+\s*,\s*)*:\w+)\s*\))?\s*;\s*END\s*;\s*$)"),
        QRegularExpression::CaseInsensitiveOption);

    // FOR UPDATE locks the rows until the transaction ends; the demo
    // instance runs the query without the clause.
    static const QRegularExpression forUpdate(
        QStringLiteral(R"(\s+FOR\s+UPDATE(?:\s+OF\s+.+?)?(?:\s+(?:NOWAIT|WAIT\s+\d+|SKIP\s+LOCKED))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString simSql = scanned.simSql;
    const bool locking = query && forUpdate.match(simSql).hasMatch();
    if (locking) simSql.remove(forUpdate);

    const bool autocommit = (mode & oci::COMMIT_ON_SUCCESS) != 0;
    connectionDropped = false;
    std::vector<db::BoundParam> none;
    try {
        if (const auto m = alter.match(st->text); m.hasMatch()) {
            const QString name = m.captured(1).toUpper();
            if (name == u"NLS_NUMERIC_CHARACTERS") {
                if (m.captured(2).size() != 2) return fail(err, 12705, QStringLiteral("Cannot access NLS data files or invalid environment specified"));
                ses.nls.decimal = m.captured(2)[0];
            } else if (name == u"NLS_DATE_FORMAT") {
                sim.execute(st->text, none, db::ExecOptions{});  // the instance reads date texts in it
                ses.nls.dateFormat = m.captured(2);
            }
            return oci::SUCCESS;
        }
        if (!query && !autocommit && !sim.inTransaction()) sim.begin();  // the change waits for a commit
        if (locking && !sim.inTransaction()) sim.begin();                // and so do the locks

        db::ExecResult result;
        const auto m = call.match(st->text);
        if (m.hasMatch() && m.captured(2).compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0 && m.captured(3).isEmpty()) {
            // BEGIN NULL; END;
        } else if (m.hasMatch()) {
            std::vector<db::BoundParam> params;
            for (std::size_t i = 0; i < values.size(); ++i) {
                db::BoundParam p;
                p.type = values[i].type;
                p.direction = i == 0 && !m.captured(1).isEmpty() ? db::ParamDirection::ReturnValue : db::ParamDirection::InputOutput;
                p.value = values[i].value;
                params.push_back(std::move(p));
            }
            db::ExecOptions options;
            options.type = db::CommandType::StoredProcedure;
            sim.execute(m.captured(2), params, options);
            for (std::size_t i = 0; i < params.size(); ++i)
                if (const sword rc = writeBind(*st->binds.at(static_cast<ub4>(i + 1)), params[i].value, ses.nls, err); rc != oci::SUCCESS)
                    return rc;
        } else {
            std::vector<db::BoundParam> params;
            for (const int at : occurrence) {
                db::BoundParam p;
                p.type = values[static_cast<std::size_t>(at)].type;
                p.value = values[static_cast<std::size_t>(at)].value;
                params.push_back(std::move(p));
            }
            result = sim.execute(simSql, params, db::ExecOptions{});
        }

        st->hasResult = false;
        st->rows.clear();
        st->next = 0;
        st->rowCount = 0;
        st->rowsFetched = 0;
        st->ended = false;
        st->prefetched = st->prefetch;
        // Committing ends the locks, and with them the rows not yet sent.
        st->lockLost = locking && autocommit;
        if (result.cursor) {
            std::vector<QString> names, types;
            for (int i = 0; i < result.cursor->columnCount(); ++i) {
                names.push_back(result.cursor->columnName(i).toUpper());
                types.push_back(result.cursor->columnType(i));
            }
            while (result.cursor->fetch()) {
                std::vector<db::Value> row;
                for (int i = 0; i < result.cursor->columnCount(); ++i) row.push_back(result.cursor->value(i));
                st->rows.push_back(std::move(row));
            }
            st->columns = describe(names, types, st->rows, ses.nls);
            st->hasResult = true;
        } else if (result.rowsAffected > 0) {
            st->rowCount = static_cast<ub4>(result.rowsAffected);
        }
        if (autocommit && sim.inTransaction()) sim.commit();
    } catch (const db::DbError& e) {
        const sword rc = fail(err, e);
        if (connectionDropped || lostConnection(err->code)) svc->server->connected = false;
        else if (sessionEnded(err->code)) ses.sim.reset();  // what was not committed is rolled back
        return rc;
    }
    if (st->stmtType == 5 && !compiles(st->text))
        return info(err, 24344, QStringLiteral("success with compilation error"));
    return oci::SUCCESS;
}

}  // namespace standin

using namespace standin;

OCISession::~OCISession()
{
    if (auto* srv = as<OCIServer>(server, oci::HTYPE_SERVER)) srv->sessions.erase(this);
}

OCIStmt::~OCIStmt()
{
    for (OCIParam* p : params) {
        forget(p);
        delete p;
    }
    for (auto& [pos, b] : binds) forget(b.get());
    for (auto& [pos, d] : defines) forget(d.get());
}

// ---- the entry points ----

extern "C" {

#define SIROL_STANDIN_HOOK extern "C" __attribute__((visibility("default")))

// Handles other than environments, and temporary LOBs not freed.
SIROL_STANDIN_HOOK int sirolStandinLiveHandles()
{
    const std::lock_guard lock(registry().mutex);
    int n = registry().temporaries;
    for (const auto& [p, h] : registry().live) n += h->type != oci::HTYPE_ENV;
    return n;
}

SIROL_STANDIN_HOOK int sirolStandinLiveEnvironments()
{
    const std::lock_guard lock(registry().mutex);
    int n = 0;
    for (const auto& [p, h] : registry().live) n += h->type == oci::HTYPE_ENV;
    return n;
}

SIROL_STANDIN_HOOK const char* sirolStandinLastStatement()
{
    const std::lock_guard lock(registry().mutex);
    return registry().lastStatement.c_str();
}

SIROL_STANDIN_HOOK const char* sirolStandinDateFormat()
{
    const std::lock_guard lock(registry().mutex);
    return registry().lastDateFormat.c_str();
}

// The next call of the entry point fails with ORA-code.
SIROL_STANDIN_HOOK void sirolStandinFailNext(const char* call, int code)
{
    const std::lock_guard lock(registry().mutex);
    registry().failNext[call] = code;
}

// The user's logons warn that the password expires within the days.
SIROL_STANDIN_HOOK void sirolStandinPasswordWarning(const char* user, int days)
{
    const std::lock_guard lock(registry().mutex);
    registry().passwordWarnings[QString::fromUtf8(user).toUpper()] = days;
}

// Result columns of this name are described as the type (an SQLT_ code),
// with the character set form and, for object types, the type's name.
SIROL_STANDIN_HOOK void sirolStandinDescribeAs(const char* column, int type, int size, int csform, const char* typeName)
{
    Column c;
    c.type = static_cast<ub2>(type);
    c.size = static_cast<ub2>(size);
    c.csform = static_cast<ub1>(csform);
    c.typeName = typeName ? QByteArray(typeName) : QByteArray();
    const std::lock_guard lock(registry().mutex);
    registry().describeAs[QByteArray(column)] = c;
}

// Each fetch takes this long at the server.
SIROL_STANDIN_HOOK void sirolStandinFetchDelay(int ms)
{
    const std::lock_guard lock(registry().mutex);
    registry().fetchDelayMs = ms;
}

// Forgets what the hooks set.
SIROL_STANDIN_HOOK void sirolStandinReset()
{
    const std::lock_guard lock(registry().mutex);
    Registry& r = registry();
    r.failNext.clear();
    r.passwordWarnings.clear();
    r.describeAs.clear();
    r.fetchDelayMs = 0;
}

// SIROL_STANDIN_ENV=fail makes the creation fail as a client with a wrong
// NLS_LANG does; =warn makes it succeed with OCI_SUCCESS_WITH_INFO.
sword OCIEnvNlsCreate(OCIEnv** envp, ub4 mode, void*, void* (*)(void*, std::size_t), void* (*)(void*, void*, std::size_t),
                      void (*)(void*, void*), std::size_t xtramem_sz, void**, ub2 charset, ub2 ncharset)
{
    static std::once_flag once;
    std::call_once(once, registerProcedures);
    if (!envp) return oci::INVALID_HANDLE;
    *envp = nullptr;
    if ((mode & ~oci::THREADED) != 0 || xtramem_sz != 0) return oci::ERROR;
    if (charset != oci::CHARSET_AL32UTF8 || ncharset != oci::CHARSET_AL32UTF8) return oci::ERROR;  // only AL32UTF8 here
    auto* env = add(new OCIEnv);
    *envp = env;
    const QString how = qEnvironmentVariable("SIROL_STANDIN_ENV");
    if (how == u"fail") {
        env->has = true;
        env->code = 12705;
        env->text = "ORA-12705: Cannot access NLS data files or invalid environment specified\n";
        return oci::ERROR;
    }
    return how == u"warn" ? oci::SUCCESS_WITH_INFO : oci::SUCCESS;
}

void OCIClientVersion(sword* major_version, sword* minor_version, sword* update_num, sword* patch_num,
                      sword* port_update_num)
{
    const QStringList parts = qEnvironmentVariable("SIROL_STANDIN_CLIENT_VERSION", QStringLiteral("19")).split(u'.');
    sword* out[] = {major_version, minor_version, update_num, patch_num, port_update_num};
    for (int i = 0; i < 5; ++i)
        if (out[i]) *out[i] = i < parts.size() ? parts[i].toInt() : 0;
}

sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, std::size_t xtramem_sz, void**)
{
    if (!as<OCIEnv>(parenth, oci::HTYPE_ENV) || !hndlpp) return oci::INVALID_HANDLE;
    *hndlpp = nullptr;
    if (xtramem_sz != 0) return oci::ERROR;
    switch (type) {
    case oci::HTYPE_ERROR: *hndlpp = add(new OCIError); break;
    case oci::HTYPE_SERVER: *hndlpp = add(new OCIServer); break;
    case oci::HTYPE_SVCCTX: *hndlpp = add(new OCISvcCtx); break;
    case oci::HTYPE_SESSION: *hndlpp = add(new OCISession); break;
    default: return oci::INVALID_HANDLE;  // statements come from OCIStmtPrepare2
    }
    return oci::SUCCESS;
}

sword OCIHandleFree(void* hndlp, ub4 type)
{
    Handle* h = nullptr;
    switch (type) {
    case oci::HTYPE_ENV: h = as<OCIEnv>(hndlp, type); break;
    case oci::HTYPE_ERROR: h = as<OCIError>(hndlp, type); break;
    case oci::HTYPE_SERVER: h = as<OCIServer>(hndlp, type); break;
    case oci::HTYPE_SVCCTX: h = as<OCISvcCtx>(hndlp, type); break;
    case oci::HTYPE_SESSION: h = as<OCISession>(hndlp, type); break;
    default: return oci::INVALID_HANDLE;  // a prepared statement goes with OCIStmtRelease
    }
    if (!h) return oci::INVALID_HANDLE;
    forget(hndlp);
    delete h;  // a session still begun is dropped: what was not committed is rolled back
    return oci::SUCCESS;
}

sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type, std::size_t xtramem_sz, void**)
{
    if (!as<OCIEnv>(parenth, oci::HTYPE_ENV) || !descpp) return oci::INVALID_HANDLE;
    *descpp = nullptr;
    if (xtramem_sz != 0 || type != oci::DTYPE_LOB) return oci::INVALID_HANDLE;  // only LOB locators here
    *descpp = add(new OCILobLocator);
    return oci::SUCCESS;
}

sword OCIDescriptorFree(void* descp, ub4 type)
{
    if (type == oci::DTYPE_LOB) {
        auto* lob = as<OCILobLocator>(descp, type);
        if (!lob) return oci::INVALID_HANDLE;
        forget(lob);
        delete lob;  // a temporary LOB still in it stays until OCILobFreeTemporary or the session's end
        return oci::SUCCESS;
    }
    auto* p = as<OCIParam>(descp, type);
    if (!p || type != oci::DTYPE_PARAM) return oci::INVALID_HANDLE;
    if (auto* st = as<OCIStmt>(p->owner, oci::HTYPE_STMT)) st->params.erase(p);
    forget(p);
    delete p;
    return oci::SUCCESS;
}

sword OCIErrorGet(void* hndlp, ub4 recordno, OraText*, sb4* errcodep, OraText* bufp, ub4 bufsiz, ub4 type)
{
    bool has = false;
    sb4 code = 0;
    const std::string* text = nullptr;
    if (type == oci::HTYPE_ERROR) {
        auto* e = as<OCIError>(hndlp, type);
        if (!e) return oci::INVALID_HANDLE;
        has = e->has, code = e->code, text = &e->text;
    } else if (type == oci::HTYPE_ENV) {
        auto* e = as<OCIEnv>(hndlp, type);
        if (!e) return oci::INVALID_HANDLE;
        has = e->has, code = e->code, text = &e->text;
    } else {
        return oci::INVALID_HANDLE;
    }
    if (recordno != 1 || !has) return oci::NO_DATA;
    if (errcodep) *errcodep = code;
    if (bufp && bufsiz > 0) {
        const std::size_t n = std::min<std::size_t>(text->size(), bufsiz - 1);
        std::memcpy(bufp, text->data(), n);
        bufp[n] = 0;
    }
    return oci::SUCCESS;
}

sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, OCIError* errhp)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    if (!err) return oci::INVALID_HANDLE;
    clear(err);
    switch (trghndltyp) {
    case oci::HTYPE_SVCCTX: {
        auto* svc = as<OCISvcCtx>(trgthndlp, trghndltyp);
        if (!svc) return oci::INVALID_HANDLE;
        if (attrtype == oci::ATTR_SERVER) {
            if (!(svc->server = as<OCIServer>(attributep, oci::HTYPE_SERVER))) return oci::INVALID_HANDLE;
            return oci::SUCCESS;
        }
        if (attrtype == oci::ATTR_SESSION) {
            if (!(svc->session = as<OCISession>(attributep, oci::HTYPE_SESSION))) return oci::INVALID_HANDLE;
            return oci::SUCCESS;
        }
        if (attrtype == oci::ATTR_CALL_TIMEOUT && clientMajor() >= 18) {
            std::memcpy(&svc->callTimeoutMs, attributep, sizeof svc->callTimeoutMs);
            return oci::SUCCESS;
        }
        break;
    }
    case oci::HTYPE_DEFINE: {
        auto* d = as<OCIDefine>(trgthndlp, trghndltyp);
        if (!d) return oci::INVALID_HANDLE;
        if (attrtype == oci::ATTR_CHARSET_FORM) {
            std::memcpy(&d->csform, attributep, sizeof d->csform);
            return oci::SUCCESS;
        }
        break;
    }
    case oci::HTYPE_SESSION: {
        auto* ses = as<OCISession>(trgthndlp, trghndltyp);
        if (!ses) return oci::INVALID_HANDLE;
        const QString text = QString::fromUtf8(static_cast<const char*>(attributep), static_cast<qsizetype>(size));
        if (attrtype == oci::ATTR_USERNAME) {
            ses->user = text;
            return oci::SUCCESS;
        }
        if (attrtype == oci::ATTR_PASSWORD) {
            ses->password = text;
            return oci::SUCCESS;
        }
        break;
    }
    case oci::HTYPE_STMT: {
        auto* st = as<OCIStmt>(trgthndlp, trghndltyp);
        if (!st) return oci::INVALID_HANDLE;
        if (attrtype == oci::ATTR_PREFETCH_ROWS) {
            std::memcpy(&st->prefetch, attributep, sizeof st->prefetch);
            return oci::SUCCESS;
        }
        break;
    }
    default:
        return oci::INVALID_HANDLE;
    }
    return fail(err, 24315, QStringLiteral("illegal attribute type"));
}

sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype, OCIError* errhp)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    if (!err || !attributep) return oci::INVALID_HANDLE;
    clear(err);
    auto put = [attributep, sizep](auto v) {
        std::memcpy(attributep, &v, sizeof v);
        if (sizep) *sizep = sizeof v;
        return oci::SUCCESS;
    };
    switch (trghndltyp) {
    case oci::HTYPE_STMT: {
        auto* st = as<OCIStmt>(trgthndlp, trghndltyp);
        if (!st) return oci::INVALID_HANDLE;
        switch (attrtype) {
        case oci::ATTR_STMT_TYPE: return put(st->stmtType);
        case oci::ATTR_PARAM_COUNT: return put(static_cast<ub4>(st->hasResult ? st->columns.size() : 0));
        case oci::ATTR_ROW_COUNT: return put(st->rowCount);
        case oci::ATTR_ROWS_FETCHED: return put(st->rowsFetched);
        case oci::ATTR_PREFETCH_ROWS: return put(st->prefetch);
        default: break;
        }
        break;
    }
    case oci::DTYPE_PARAM: {
        auto* p = as<OCIParam>(trgthndlp, trghndltyp);
        if (!p) return oci::INVALID_HANDLE;
        switch (attrtype) {
        case oci::ATTR_DATA_TYPE: return put(p->column.type);
        case oci::ATTR_DATA_SIZE: return put(p->column.size);
        case oci::ATTR_NAME: {
            auto* name = reinterpret_cast<OraText*>(p->column.name.data());
            std::memcpy(attributep, &name, sizeof name);
            if (sizep) *sizep = static_cast<ub4>(p->column.name.size());
            return oci::SUCCESS;
        }
        case oci::ATTR_CHARSET_FORM: return put(p->column.csform);
        case oci::ATTR_TYPE_NAME: case oci::ATTR_SCHEMA_NAME: {
            // Object types of the stand-in are SYS's.
            static QByteArray sys("SYS");
            QByteArray& text = attrtype == oci::ATTR_TYPE_NAME ? p->column.typeName : sys;
            auto* name = reinterpret_cast<OraText*>(text.data());
            std::memcpy(attributep, &name, sizeof name);
            if (sizep) *sizep = static_cast<ub4>(text.size());
            return oci::SUCCESS;
        }
        default: break;
        }
        break;
    }
    case oci::HTYPE_SVCCTX: {
        auto* svc = as<OCISvcCtx>(trgthndlp, trghndltyp);
        if (!svc) return oci::INVALID_HANDLE;
        if (attrtype == oci::ATTR_CALL_TIMEOUT && clientMajor() >= 18) return put(svc->callTimeoutMs);
        break;
    }
    case oci::HTYPE_SERVER: {
        auto* srv = as<OCIServer>(trgthndlp, trghndltyp);
        if (!srv) return oci::INVALID_HANDLE;
        if (attrtype == oci::ATTR_SERVER_STATUS)
            return put(srv->attached && srv->connected ? oci::SERVER_NORMAL : oci::SERVER_NOT_CONNECTED);
        break;
    }
    default:
        return oci::INVALID_HANDLE;
    }
    return fail(err, 24315, QStringLiteral("illegal attribute type"));
}

sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len, ub4 mode)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    auto* srv = as<OCIServer>(srvhp, oci::HTYPE_SERVER);
    if (!err || !srv) return oci::INVALID_HANDLE;
    clear(err);
    if (mode != oci::DEFAULT || srv->attached) return fail(err, 24309, QStringLiteral("already connected to a server"));
    const QString service = dblink ? QString::fromUtf8(reinterpret_cast<const char*>(dblink), dblink_len) : QString();
    const QString folder = qEnvironmentVariable("SIROL_STANDIN_INSTANCE");
    if (folder.isEmpty())
        return fail(err, 12154, QStringLiteral("TNS:could not resolve the connect identifier specified"));
    try {
        const auto instance = sirol::sim::Instance::open(folder);
        if (!service.isEmpty() && service.compare(instance->seed().service, Qt::CaseInsensitive) != 0)
            return fail(err, 12154, QStringLiteral("TNS:could not resolve the connect identifier specified"));
    } catch (const db::DbError& e) {
        return fail(err, e);
    }
    srv->driver = simDriver(folder);
    srv->service = service;
    srv->attached = true;
    srv->connected = true;
    return oci::SUCCESS;
}

sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4 mode)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    auto* srv = as<OCIServer>(srvhp, oci::HTYPE_SERVER);
    if (!err || !srv) return oci::INVALID_HANDLE;
    clear(err);
    if (mode != oci::DEFAULT || !srv->attached) return fail(err, 24324, QStringLiteral("service handle not initialized"));
    // Sessions not ended are lost with the connection: the server rolls back their work.
    for (OCISession* ses : srv->sessions) {
        ses->sim.reset();
        ses->server = nullptr;
    }
    srv->sessions.clear();
    srv->attached = false;
    srv->driver.reset();
    return oci::SUCCESS;
}

sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    auto* svc = as<OCISvcCtx>(svchp, oci::HTYPE_SVCCTX);
    auto* ses = as<OCISession>(usrhp, oci::HTYPE_SESSION);
    if (!err || !svc || !ses) return oci::INVALID_HANDLE;
    clear(err);
    if (!svc->server || !svc->server->attached) return fail(err, 24324, QStringLiteral("service handle not initialized"));
    if (credt != oci::CRED_RDBMS || mode != oci::DEFAULT) return fail(err, 1017, QStringLiteral("invalid username/password; logon denied"));
    if (ses->sim) return fail(err, 24309, QStringLiteral("already connected to a server"));
    try {
        ses->sim = svc->server->driver->logon(db::LogonInfo{svc->server->service, ses->user, ses->password});
    } catch (const db::DbError& e) {
        return fail(err, e);
    }
    ses->nls = Nls{};
    ses->server = svc->server;
    svc->server->sessions.insert(ses);
    int days = 0;
    {
        const std::lock_guard lock(registry().mutex);
        const auto it = registry().passwordWarnings.find(ses->user.toUpper());
        if (it != registry().passwordWarnings.end()) days = it->second;
    }
    if (days > 0) return info(err, 28002, QStringLiteral("the password will expire within %1 days").arg(days));
    return oci::SUCCESS;
}

sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    auto* svc = as<OCISvcCtx>(svchp, oci::HTYPE_SVCCTX);
    auto* ses = as<OCISession>(usrhp, oci::HTYPE_SESSION);
    if (!err || !svc || !ses) return oci::INVALID_HANDLE;
    clear(err);
    if (mode != oci::DEFAULT || !ses->sim) return fail(err, 1012, QStringLiteral("not logged on"));
    // Ending a session commits what is open, as a server does.
    try {
        if (ses->sim->inTransaction()) ses->sim->commit();
    } catch (const db::DbError& e) {
        return fail(err, e);
    }
    ses->sim->close();
    ses->sim.reset();
    if (auto* srv = as<OCIServer>(ses->server, oci::HTYPE_SERVER)) srv->sessions.erase(ses);
    ses->server = nullptr;
    return oci::SUCCESS;
}

sword OCIStmtPrepare2(OCISvcCtx* svchp, OCIStmt** stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len,
                      const OraText* key, ub4, ub4 language, ub4 mode)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    auto* svc = as<OCISvcCtx>(svchp, oci::HTYPE_SVCCTX);
    if (!err || !svc || !stmtp) return oci::INVALID_HANDLE;
    clear(err);
    // A failed preparation leaves no statement: what *stmtp holds then is
    // nothing to release.
    static char noStatement;
    *stmtp = reinterpret_cast<OCIStmt*>(&noStatement);
    if (language != oci::NTV_SYNTAX || mode != oci::DEFAULT || key)
        return fail(err, 24301, QStringLiteral("null host specified in thread-safe logon"));
    if (const sword rc = alive(svc, err); rc != oci::SUCCESS) return rc;
    if (const int code = injected("OCIStmtPrepare2")) return injectedFailure(err, code);
    auto* st = add(new OCIStmt);
    st->svc = svc;
    st->text = QString::fromUtf8(reinterpret_cast<const char*>(stmt), static_cast<qsizetype>(stmt_len));
    st->stmtType = statementType(st->text);
    *stmtp = st;
    return oci::SUCCESS;
}

sword OCIStmtRelease(OCIStmt* stmtp, OCIError* errhp, const OraText*, ub4, ub4 mode)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    auto* st = as<OCIStmt>(stmtp, oci::HTYPE_STMT);
    if (!err || !st || mode != oci::DEFAULT) return oci::INVALID_HANDLE;
    clear(err);
    forget(st);
    delete st;
    return oci::SUCCESS;
}

sword OCIBindByPos(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, ub4 position, void* valuep, sb4 value_sz, ub2 dty,
                   void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len, ub4* curelep, ub4 mode)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    auto* st = as<OCIStmt>(stmtp, oci::HTYPE_STMT);
    if (!err || !st || !bindpp) return oci::INVALID_HANDLE;
    clear(err);
    if (position == 0) return fail(err, 1036, QStringLiteral("illegal variable name/number"));
    if (maxarr_len != 0 || curelep || mode != oci::DEFAULT || !valuep || value_sz <= 0)
        return fail(err, 3115, QStringLiteral("unsupported network datatype or representation"));
    auto& slot = st->binds[position];
    if (slot) forget(slot.get());
    slot = std::make_unique<OCIBind>();
    add(slot.get());
    slot->valuep = valuep;
    slot->size = value_sz;
    slot->dty = dty;
    slot->indp = static_cast<sb2*>(indp);
    slot->alenp = alenp;
    slot->rcodep = rcodep;
    *bindpp = slot.get();
    return oci::SUCCESS;
}

sword OCIDefineByPos2(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position, void* valuep, sb8 value_sz,
                      ub2 dty, void* indp, ub4* rlenp, ub2* rcodep, ub4 mode)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    auto* st = as<OCIStmt>(stmtp, oci::HTYPE_STMT);
    if (!err || !st || !defnpp) return oci::INVALID_HANDLE;
    clear(err);
    if (!st->hasResult || position == 0 || position > st->columns.size())
        return fail(err, 1007, QStringLiteral("variable not in select list"));
    if (mode != oci::DEFAULT || !valuep || value_sz <= 0)
        return fail(err, 3115, QStringLiteral("unsupported network datatype or representation"));
    auto& slot = st->defines[position];
    if (slot) forget(slot.get());
    slot = std::make_unique<OCIDefine>();
    add(slot.get());
    slot->valuep = valuep;
    slot->size = value_sz;
    slot->dty = dty;
    slot->indp = static_cast<sb2*>(indp);
    slot->rlenp = rlenp;
    slot->rcodep = rcodep;
    *defnpp = slot.get();
    return oci::SUCCESS;
}

sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    auto* st = as<OCIStmt>(hndlp, oci::HTYPE_STMT);
    if (!err || !st || htype != oci::HTYPE_STMT || !parmdpp) return oci::INVALID_HANDLE;
    clear(err);
    if (!st->hasResult || pos == 0 || pos > st->columns.size())
        return fail(err, 24334, QStringLiteral("no descriptor for this position"));
    auto* p = add(new OCIParam);
    p->owner = st;
    p->column = st->columns[pos - 1];
    st->params.insert(p);
    *parmdpp = p;
    return oci::SUCCESS;
}

sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff, const OCISnapshot* snap_in,
                     OCISnapshot* snap_out, ub4 mode)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    auto* svc = as<OCISvcCtx>(svchp, oci::HTYPE_SVCCTX);
    auto* st = as<OCIStmt>(stmtp, oci::HTYPE_STMT);
    if (!err || !svc || !st) return oci::INVALID_HANDLE;
    clear(err);
    if (st->svc != svc) return oci::INVALID_HANDLE;
    if (rowoff != 0 || snap_in || snap_out || (mode & ~oci::COMMIT_ON_SUCCESS) != 0)
        return fail(err, 24333, QStringLiteral("zero iteration count (mode not emulated by the stand-in)"));
    {
        const std::lock_guard lock(registry().mutex);
        registry().lastStatement = st->text.toStdString();
    }
    if (const sword rc = alive(svc, err); rc != oci::SUCCESS) return rc;
    CallGuard guard(svc->brk, svc->callTimeoutMs);
    if (!guard.enter()) return cancelled(err);
    const sword rc = run(svc, st, err, iters, mode);
    {
        const std::lock_guard lock(registry().mutex);
        registry().lastDateFormat = svc->session->nls.dateFormat.toStdString();
    }
    if (guard.broken()) {
        st->hasResult = false;
        return cancelled(err);
    }
    return rc;
}

sword OCIStmtFetch2(OCIStmt* stmthp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4 fetchOffset, ub4 mode)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    auto* st = as<OCIStmt>(stmthp, oci::HTYPE_STMT);
    if (!err || !st) return oci::INVALID_HANDLE;
    clear(err);
    if ((orientation != oci::FETCH_NEXT && orientation != oci::DEFAULT) || fetchOffset != 0 || mode != oci::DEFAULT)
        return fail(err, 24391, QStringLiteral("invalid fetch operation under the current scrollable mode"));
    if (!as<OCISvcCtx>(st->svc, oci::HTYPE_SVCCTX)) return fail(err, 3114, QStringLiteral("not connected to ORACLE"));
    if (const sword rc = alive(st->svc, err); rc != oci::SUCCESS) return rc;
    if (!st->hasResult || st->ended) return fail(err, 1002, QStringLiteral("fetch out of sequence"));
    if (st->defines.empty() && !st->columns.empty())
        return fail(err, 24374, QStringLiteral("define not done before fetch or execute and fetch"));
    const std::size_t n = std::min<std::size_t>(nrows, st->rows.size() - st->next);
    // Rows past those that came with the execution need the server's cursor,
    // which a commit has closed for a FOR UPDATE query.
    if (st->lockLost && st->next + n > st->prefetched) return fail(err, 1002, QStringLiteral("fetch out of sequence"));
    CallGuard guard(st->svc->brk, st->svc->callTimeoutMs);
    if (!guard.enter()) return cancelled(err);
    int delay = 0;
    {
        const std::lock_guard lock(registry().mutex);
        delay = registry().fetchDelayMs;
    }
    switch (waitInCall(currentCall, std::chrono::milliseconds(delay))) {
    case Waited::Done: break;
    case Waited::Broken: return cancelled(err);
    case Waited::TimedOut: return fail(err, 3156, QStringLiteral("OCI call timed out"));
    }
    const Nls& nls = st->svc->session->nls;
    bool truncated = false;
    for (std::size_t r = 0; r < n; ++r) {
        const auto& row = st->rows[st->next + r];
        for (const auto& [pos, d] : st->defines) {
            const Column& col = st->columns[pos - 1];
            switch (writeCell(*d, r, row[pos - 1], col, nls)) {
            case Cell::Ok: break;
            case Cell::Truncated: truncated = true; break;
            case Cell::Null:
                if (!d->indp) {
                    st->rowsFetched = static_cast<ub4>(r);
                    return fail(err, 1405, QStringLiteral("fetched column value is NULL"));
                }
                break;
            case Cell::Inconsistent:
                return fail(err, 932, QStringLiteral("inconsistent datatypes"));
            case Cell::FormMismatch:
                return fail(err, 24806, QStringLiteral("LOB form mismatch"));
            }
        }
    }
    st->next += n;
    st->rowsFetched = static_cast<ub4>(n);
    st->rowCount += static_cast<ub4>(n);
    if (n < nrows) {
        st->ended = true;
        return oci::NO_DATA;
    }
    if (truncated) return info(err, 24345, QStringLiteral("A Truncation or null fetch error occurred"));
    return oci::SUCCESS;
}

namespace {
// Commit and rollback alike: end the session's transaction, if one is open.
sword endTransaction(OCISvcCtx* svchp, OCIError* errhp, ub4 flags, bool commit)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    auto* svc = as<OCISvcCtx>(svchp, oci::HTYPE_SVCCTX);
    if (!err || !svc || flags != oci::DEFAULT) return oci::INVALID_HANDLE;
    clear(err);
    if (const sword rc = alive(svc, err); rc != oci::SUCCESS) return rc;
    if (const int code = injected(commit ? "OCITransCommit" : "OCITransRollback")) return injectedFailure(err, code);
    CallGuard guard(svc->brk, svc->callTimeoutMs);
    if (!guard.enter()) return cancelled(err);
    try {
        auto& sim = *svc->session->sim;
        if (sim.inTransaction()) commit ? sim.commit() : sim.rollback();
    } catch (const db::DbError& e) {
        return fail(err, e);
    }
    return oci::SUCCESS;
}
}  // namespace

sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4 flags)
{
    return endTransaction(svchp, errhp, flags, true);
}

sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4 flags)
{
    return endTransaction(svchp, errhp, flags, false);
}

// May come from another thread while a call is running.
sword OCIBreak(void* hndlp, OCIError* errhp)
{
    auto* svc = as<OCISvcCtx>(hndlp, oci::HTYPE_SVCCTX);
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    if (!svc || !err) return oci::INVALID_HANDLE;
    clear(err);
    const std::lock_guard lock(svc->brk.mutex);
    if (svc->brk.inCall) {
        svc->brk.broken = true;
        svc->brk.wake.notify_all();
    } else {
        svc->brk.pending = true;
    }
    return oci::SUCCESS;
}

// For calls in non-blocking mode, which the stand-in does not have: a
// break sent between calls stays for the next one.
sword OCIReset(void* hndlp, OCIError* errhp)
{
    auto* svc = as<OCISvcCtx>(hndlp, oci::HTYPE_SVCCTX);
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    if (!svc || !err) return oci::INVALID_HANDLE;
    clear(err);
    return oci::SUCCESS;
}

sword OCILobCreateTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub2, ub1 csfrm, ub1 lobtype,
                            boolean, ub2 duration)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    auto* svc = as<OCISvcCtx>(svchp, oci::HTYPE_SVCCTX);
    auto* lob = as<OCILobLocator>(locp, oci::DTYPE_LOB);
    if (!err || !svc || !lob) return oci::INVALID_HANDLE;
    clear(err);
    if (const sword rc = alive(svc, err); rc != oci::SUCCESS) return rc;
    if (lobtype != oci::TEMP_CLOB || csfrm != oci::SQLCS_IMPLICIT || duration != oci::DURATION_SESSION)
        return fail(err, 24801, QStringLiteral("illegal parameter value in OCI lob function"));
    if (lob->temporary) return fail(err, 22275, QStringLiteral("invalid LOB locator specified"));
    lob->temporary = true;
    lob->data.clear();
    const std::lock_guard lock(registry().mutex);
    ++registry().temporaries;
    return oci::SUCCESS;
}

sword OCILobWrite2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byte_amtp, oraub8* char_amtp,
                   oraub8 offset, void* bufp, oraub8 buflen, ub1 piece, void* ctxp, OCICallbackLobWrite2 cbfp, ub2,
                   ub1 csfrm)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    auto* svc = as<OCISvcCtx>(svchp, oci::HTYPE_SVCCTX);
    auto* lob = as<OCILobLocator>(locp, oci::DTYPE_LOB);
    if (!err || !svc || !lob || !byte_amtp) return oci::INVALID_HANDLE;
    clear(err);
    if (const sword rc = alive(svc, err); rc != oci::SUCCESS) return rc;
    if (!lob->temporary) return fail(err, 22275, QStringLiteral("invalid LOB locator specified"));
    // Only the one-piece form, with the amount in bytes.
    if (piece != oci::ONE_PIECE || ctxp || cbfp || csfrm != oci::SQLCS_IMPLICIT || (char_amtp && *char_amtp != 0)
        || *byte_amtp != buflen || !bufp)
        return fail(err, 24801, QStringLiteral("illegal parameter value in OCI lob function"));
    if (offset < 1 || offset > static_cast<oraub8>(lob->data.size()) + 1)  // no gaps in the stand-in's LOBs
        return fail(err, 24801, QStringLiteral("illegal parameter value in OCI lob function"));
    const QByteArray bytes(static_cast<const char*>(bufp), static_cast<qsizetype>(buflen));
    lob->data = lob->data.left(static_cast<qsizetype>(offset - 1)) + bytes;
    return oci::SUCCESS;
}

sword OCILobFreeTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp)
{
    auto* err = as<OCIError>(errhp, oci::HTYPE_ERROR);
    auto* svc = as<OCISvcCtx>(svchp, oci::HTYPE_SVCCTX);
    auto* lob = as<OCILobLocator>(locp, oci::DTYPE_LOB);
    if (!err || !svc || !lob) return oci::INVALID_HANDLE;
    clear(err);
    if (!lob->temporary) return fail(err, 22275, QStringLiteral("invalid LOB locator specified"));
    lob->temporary = false;
    lob->data.clear();
    const std::lock_guard lock(registry().mutex);
    --registry().temporaries;
    return oci::SUCCESS;
}

}  // extern "C"
