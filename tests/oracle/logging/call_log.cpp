// Reading the logging client library's record and judging it.
#include "oracle/logging/call_log.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <set>

#include "oracle/oci_api.h"

namespace sirol::test {

namespace oci = oracle::oci;

namespace {

void* loggingLibrary() { return dlopen(SIROL_LOGGING_LIBRARY, RTLD_NOW | RTLD_NOLOAD); }

}  // namespace

std::vector<SirolLoggedCall> loggedCalls()
{
    std::vector<SirolLoggedCall> out;
    void* lib = loggingLibrary();
    if (!lib) return out;
    auto* count = reinterpret_cast<int (*)()>(dlsym(lib, "sirolLogCount"));
    auto* at = reinterpret_cast<SirolLoggedCall (*)(int)>(dlsym(lib, "sirolLogCall"));
    if (count && at)
        for (int i = 0, n = count(); i < n; ++i) out.push_back(at(i));
    dlclose(lib);
    return out;
}

void clearLoggedCalls()
{
    void* lib = loggingLibrary();
    if (!lib) return;
    if (auto* clear = reinterpret_cast<void (*)()>(dlsym(lib, "sirolLogClear"))) clear();
    dlclose(lib);
}

QStringList callFaults(const std::vector<SirolLoggedCall>& calls)
{
    QStringList faults;
    std::set<const void*> ended;                 // statements whose fetch returned OCI_NO_DATA
    std::map<const void*, QString> unread;       // error handle -> the call whose warning it holds
    std::set<const void*> failedRollback;        // service contexts
    const auto is = [](const SirolLoggedCall& c, const char* name) { return std::strcmp(c.name, name) == 0; };
    for (const SirolLoggedCall& c : calls) {
        const QString name = QString::fromLatin1(c.name);
        if (c.rc == oci::INVALID_HANDLE) faults << QStringLiteral("%1 was given an invalid handle").arg(name);
        if (is(c, "OCIErrorGet")) {
            unread.erase(c.handle);
        } else if (c.err) {
            if (const auto it = unread.find(c.err); it != unread.end()) {
                faults << QStringLiteral("the warning of %1 was not read before %2").arg(it->second, name);
                unread.erase(it);
            }
            if (c.rc == oci::SUCCESS_WITH_INFO) unread[c.err] = name;
        }
        if (is(c, "OCIStmtFetch2")) {
            if (ended.count(c.handle)) faults << QStringLiteral("OCIStmtFetch2 after OCI_NO_DATA");
            if (c.rc == oci::NO_DATA) ended.insert(c.handle);
        } else if (is(c, "OCIStmtExecute") || is(c, "OCIStmtRelease") || is(c, "OCIStmtPrepare2")) {
            ended.erase(c.handle);
            if (is(c, "OCIStmtExecute") && c.query && (c.mode & oci::COMMIT_ON_SUCCESS))
                faults << QStringLiteral("a query executed with OCI_COMMIT_ON_SUCCESS");
        } else if (is(c, "OCITransRollback")) {
            if (c.rc == oci::SUCCESS || c.rc == oci::SUCCESS_WITH_INFO) failedRollback.erase(c.handle);
            else failedRollback.insert(c.handle);
        } else if (is(c, "OCISessionEnd") && failedRollback.count(c.handle)) {
            faults << QStringLiteral("OCISessionEnd after a failed OCITransRollback");
        }
    }
    for (const auto& [err, call] : unread) faults << QStringLiteral("the warning of %1 was never read").arg(call);
    return faults;
}

}  // namespace sirol::test
