#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

#include "oracle/oci_api.h"
#include "platform/oracle_home.h"

namespace sirol::oracle {

#define SIROL_OCI_ENTRY_POINTS(X)                                                                          \
    X(OCIEnvNlsCreate) X(OCIHandleAlloc) X(OCIHandleFree) X(OCIDescriptorFree) X(OCIAttrSet) X(OCIAttrGet) \
    X(OCIErrorGet) X(OCIServerAttach) X(OCIServerDetach) X(OCISessionBegin) X(OCISessionEnd)              \
    X(OCIStmtPrepare2) X(OCIStmtRelease) X(OCIStmtExecute) X(OCIStmtFetch2) X(OCIParamGet)              \
    X(OCIBindByPos) X(OCIDefineByPos2) X(OCITransCommit) X(OCITransRollback) X(OCIBreak)                \
    X(OCIClientVersion) X(OCIDescriptorAlloc) X(OCILobCreateTemporary) X(OCILobWrite2) X(OCILobFreeTemporary)

// The entry points resolved from one loaded client library.
struct OciApi {
#define SIROL_OCI_POINTER(name) decltype(&::name) name = nullptr;
    SIROL_OCI_ENTRY_POINTS(SIROL_OCI_POINTER)
#undef SIROL_OCI_POINTER
};

// A loaded client library and the one OCI environment the program uses
// with it. Never unloaded: client libraries do not take that well.
struct Client {
    QString library;  // as it was found
    OciApi fn;
    OCIEnv* env = nullptr;
};

// The first record of an error handle (HTYPE_ERROR) or of an environment
// whose creation failed (HTYPE_ENV), without the trailing line end; none
// when the handle holds no record.
struct ErrorRecord {
    int code = 0;
    QString text;  // "ORA-nnnnn: ..."
};
std::optional<ErrorRecord> errorRecord(const OciApi& fn, void* handle, ub4 type);

// Where the client library is looked for, in order: $SIROL_OCI_LIBRARY
// alone when set, else the "oci_library" setting alone when set, else
// libclntsh.so on the library search path and then in $ORACLE_HOME/lib.
QStringList libraryCandidates(const QString& setting, const EnvironmentReader& environment = processEnvironment);

// Loads the first candidate that exists, resolves every entry point and
// creates the environment. Throws DbError saying what is missing.
std::shared_ptr<const Client> loadClient(const QStringList& candidates);

// The client for the current environment and settings, loaded at the first
// call and kept; a failure is not kept, so the next logon tries again.
std::shared_ptr<const Client> currentClient();

}  // namespace sirol::oracle
