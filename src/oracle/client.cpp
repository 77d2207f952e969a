#include "oracle/client.h"

#include <dlfcn.h>

#include <array>
#include <map>
#include <mutex>

#include <QFile>
#include <QFileInfo>

#include "common/db/error.h"
#include "platform/settings.h"

namespace sirol::oracle {

namespace {

const QString searchPathName = QStringLiteral("libclntsh.so");

QString place(const QString& candidate)
{
    return candidate.contains(u'/') ? candidate : candidate + QStringLiteral(" on the library search path");
}

// dlopen's own words, kept only for failures other than "no such file".
struct Opened {
    void* handle = nullptr;
    QString problem;
};

Opened open(const QString& candidate)
{
    const bool bare = !candidate.contains(u'/');
    if (!bare && !QFileInfo::exists(candidate)) return {};
    const QByteArray file = QFile::encodeName(candidate);
    dlerror();
    if (void* h = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL)) return {h, {}};
    const QString why = QString::fromLocal8Bit(dlerror());
    // A bare name that is nowhere on the search path is simply not there;
    // anything else (a missing dependency such as libaio, a wrong
    // architecture) is worth telling.
    if (bare && why.startsWith(candidate + u':') && why.contains(QLatin1String("No such file")))
        return {};
    return {nullptr, why};
}

}  // namespace

std::optional<ErrorRecord> errorRecord(const OciApi& fn, void* handle, ub4 type)
{
    sb4 code = 0;
    std::array<OraText, oci::ERROR_MAXMSG_SIZE> buf{};
    if (fn.OCIErrorGet(handle, 1, nullptr, &code, buf.data(), static_cast<ub4>(buf.size()), type) != oci::SUCCESS)
        return std::nullopt;
    buf.back() = 0;
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(buf.data()));
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return ErrorRecord{code, text};
}

QStringList libraryCandidates(const QString& setting, const EnvironmentReader& environment)
{
    const auto value = [&](const char* name) { return environment(QString::fromLatin1(name)).value_or(QString()); };
    if (const QString forced = value("SIROL_OCI_LIBRARY"); !forced.isEmpty()) return {forced};
    if (!setting.trimmed().isEmpty()) return {setting.trimmed()};
    QStringList out{searchPathName};
    if (QString home = value("ORACLE_HOME"); !home.isEmpty()) {
        while (home.size() > 1 && home.endsWith(u'/')) home.chop(1);
        out << home + QStringLiteral("/lib/libclntsh.so");
    }
    return out;
}

std::shared_ptr<const Client> loadClient(const QStringList& candidates)
{
    auto client = std::make_shared<Client>();
    void* handle = nullptr;
    for (const QString& candidate : candidates) {
        const Opened o = open(candidate);
        if (!o.problem.isEmpty())
            throw db::DbError(QStringLiteral("the Oracle client library %1 could not be loaded: %2")
                                  .arg(place(candidate), o.problem));
        if (o.handle) {
            handle = o.handle;
            client->library = candidate;
            break;
        }
    }
    if (!handle) {
        QStringList places;
        for (const QString& c : candidates) places << place(c);
        throw db::DbError(QStringLiteral(
            "the Oracle client library was not found: install Oracle Instant Client (the Basic or Basic Light "
            "package, release 12.1 or later) and put its folder on LD_LIBRARY_PATH, set ORACLE_HOME, or name "
            "the library file in the settings. Looked for: %1.")
                              .arg(places.join(QStringLiteral(", "))));
    }

    OciApi& fn = client->fn;
#define SIROL_OCI_RESOLVE(name)                                                                          \
    fn.name = reinterpret_cast<decltype(fn.name)>(dlsym(handle, #name));                                \
    if (!fn.name)                                                                                         \
        throw db::DbError(QStringLiteral("the Oracle client library %1 lacks the entry point %2; Oracle " \
                                         "Instant Client 12.1 or later is needed.")                       \
                              .arg(place(client->library), QLatin1String(#name)));
    SIROL_OCI_ENTRY_POINTS(SIROL_OCI_RESOLVE)
#undef SIROL_OCI_RESOLVE

    // OCIBreak comes from the time-out thread, hence a threaded environment.
    // OCI_SUCCESS_WITH_INFO is a success; a failure leaves its record in
    // the environment handle, which is then freed.
    const sword rc = fn.OCIEnvNlsCreate(&client->env, oci::THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                        oci::CHARSET_AL32UTF8, oci::CHARSET_AL32UTF8);
    if ((rc == oci::SUCCESS || rc == oci::SUCCESS_WITH_INFO) && client->env) return client;
    QString why = QStringLiteral("OCIEnvNlsCreate returned %1").arg(rc);
    if (client->env) {
        if (const std::optional<ErrorRecord> record = errorRecord(fn, client->env, oci::HTYPE_ENV)) why = record->text;
        fn.OCIHandleFree(client->env, oci::HTYPE_ENV);
        client->env = nullptr;
    }
    throw db::DbError(QStringLiteral("the Oracle client library %1 could not create its environment: %2.")
                          .arg(place(client->library), why));
}

std::shared_ptr<const Client> currentClient()
{
    static std::mutex mutex;
    static std::map<QStringList, std::shared_ptr<const Client>> loaded;
    const QStringList candidates = libraryCandidates(settings().read(QStringLiteral("Settings"), QStringLiteral("oci_library")));
    const std::lock_guard lock(mutex);
    auto& slot = loaded[candidates];
    if (!slot) slot = loadClient(candidates);
    return slot;
}

}  // namespace sirol::oracle
