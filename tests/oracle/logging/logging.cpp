// A client library for tests that passes every OCI call on to the stand-in
// and records each one with its return code, so that a test can hold the
// driver's call sequences against the rules a real client keeps.

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "logged_call.h"
#include "oracle/oci_api.h"

namespace oci = sirol::oracle::oci;

namespace {

struct Log {
    std::mutex mutex;
    std::vector<SirolLoggedCall> calls;
};

Log& log()
{
    static Log l;
    return l;
}

void* target()
{
    static void* lib = [] {
        void* h = dlopen(SIROL_STANDIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!h) std::abort();  // nothing to pass the calls on to
        return h;
    }();
    return lib;
}

template <class F>
F next(const char* name)
{
    auto* f = reinterpret_cast<F>(dlsym(target(), name));
    if (!f) std::abort();
    return f;
}

sword record(const char* name, sword rc, const void* handle, const void* err, ub4 mode, int query = 0)
{
    const std::lock_guard lock(log().mutex);
    log().calls.push_back(SirolLoggedCall{name, rc, handle, err, mode, query});
    return rc;
}

}  // namespace

#define SIROL_NEXT(name) static const auto real = next<decltype(&::name)>(#name)

extern "C" {

__attribute__((visibility("default"))) int sirolLogCount()
{
    const std::lock_guard lock(log().mutex);
    return static_cast<int>(log().calls.size());
}

__attribute__((visibility("default"))) SirolLoggedCall sirolLogCall(int index)
{
    const std::lock_guard lock(log().mutex);
    return log().calls.at(static_cast<std::size_t>(index));
}

__attribute__((visibility("default"))) void sirolLogClear()
{
    const std::lock_guard lock(log().mutex);
    log().calls.clear();
}

sword OCIEnvNlsCreate(OCIEnv** envp, ub4 mode, void* ctxp, void* (*malocfp)(void*, std::size_t),
                      void* (*ralocfp)(void*, void*, std::size_t), void (*mfreefp)(void*, void*), std::size_t xtramem_sz,
                      void** usrmempp, ub2 charset, ub2 ncharset)
{
    SIROL_NEXT(OCIEnvNlsCreate);
    const sword rc = real(envp, mode, ctxp, malocfp, ralocfp, mfreefp, xtramem_sz, usrmempp, charset, ncharset);
    return record("OCIEnvNlsCreate", rc, envp ? *envp : nullptr, nullptr, mode);
}

sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, std::size_t xtramem_sz, void** usrmempp)
{
    SIROL_NEXT(OCIHandleAlloc);
    const sword rc = real(parenth, hndlpp, type, xtramem_sz, usrmempp);
    return record("OCIHandleAlloc", rc, hndlpp ? *hndlpp : nullptr, nullptr, type);
}

sword OCIHandleFree(void* hndlp, ub4 type)
{
    SIROL_NEXT(OCIHandleFree);
    return record("OCIHandleFree", real(hndlp, type), hndlp, nullptr, type);
}

sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type, std::size_t xtramem_sz, void** usrmempp)
{
    SIROL_NEXT(OCIDescriptorAlloc);
    const sword rc = real(parenth, descpp, type, xtramem_sz, usrmempp);
    return record("OCIDescriptorAlloc", rc, descpp ? *descpp : nullptr, nullptr, type);
}

sword OCIDescriptorFree(void* descp, ub4 type)
{
    SIROL_NEXT(OCIDescriptorFree);
    return record("OCIDescriptorFree", real(descp, type), descp, nullptr, type);
}

sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, OCIError* errhp)
{
    SIROL_NEXT(OCIAttrSet);
    return record("OCIAttrSet", real(trgthndlp, trghndltyp, attributep, size, attrtype, errhp), trgthndlp, errhp, attrtype);
}

sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype, OCIError* errhp)
{
    SIROL_NEXT(OCIAttrGet);
    return record("OCIAttrGet", real(trgthndlp, trghndltyp, attributep, sizep, attrtype, errhp), trgthndlp, errhp, attrtype);
}

sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz, ub4 type)
{
    SIROL_NEXT(OCIErrorGet);
    return record("OCIErrorGet", real(hndlp, recordno, sqlstate, errcodep, bufp, bufsiz, type), hndlp, hndlp, type);
}

sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len, ub4 mode)
{
    SIROL_NEXT(OCIServerAttach);
    return record("OCIServerAttach", real(srvhp, errhp, dblink, dblink_len, mode), srvhp, errhp, mode);
}

sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4 mode)
{
    SIROL_NEXT(OCIServerDetach);
    return record("OCIServerDetach", real(srvhp, errhp, mode), srvhp, errhp, mode);
}

sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode)
{
    SIROL_NEXT(OCISessionBegin);
    return record("OCISessionBegin", real(svchp, errhp, usrhp, credt, mode), svchp, errhp, mode);
}

sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode)
{
    SIROL_NEXT(OCISessionEnd);
    return record("OCISessionEnd", real(svchp, errhp, usrhp, mode), svchp, errhp, mode);
}

sword OCIStmtPrepare2(OCISvcCtx* svchp, OCIStmt** stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len,
                      const OraText* key, ub4 keylen, ub4 language, ub4 mode)
{
    SIROL_NEXT(OCIStmtPrepare2);
    const sword rc = real(svchp, stmtp, errhp, stmt, stmt_len, key, keylen, language, mode);
    return record("OCIStmtPrepare2", rc, stmtp ? *stmtp : nullptr, errhp, mode);
}

sword OCIStmtRelease(OCIStmt* stmtp, OCIError* errhp, const OraText* key, ub4 keylen, ub4 mode)
{
    SIROL_NEXT(OCIStmtRelease);
    return record("OCIStmtRelease", real(stmtp, errhp, key, keylen, mode), stmtp, errhp, mode);
}

sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                     const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode)
{
    SIROL_NEXT(OCIStmtExecute);
    static const auto attrGet = next<decltype(&::OCIAttrGet)>("OCIAttrGet");
    ub2 type = 0;
    attrGet(stmtp, oci::HTYPE_STMT, &type, nullptr, oci::ATTR_STMT_TYPE, errhp);
    const sword rc = real(svchp, stmtp, errhp, iters, rowoff, snap_in, snap_out, mode);
    return record("OCIStmtExecute", rc, stmtp, errhp, mode, type == oci::STMT_SELECT ? 1 : 0);
}

sword OCIStmtFetch2(OCIStmt* stmthp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4 fetchOffset, ub4 mode)
{
    SIROL_NEXT(OCIStmtFetch2);
    return record("OCIStmtFetch2", real(stmthp, errhp, nrows, orientation, fetchOffset, mode), stmthp, errhp, mode);
}

sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos)
{
    SIROL_NEXT(OCIParamGet);
    return record("OCIParamGet", real(hndlp, htype, errhp, parmdpp, pos), hndlp, errhp, pos);
}

sword OCIBindByPos(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, ub4 position, void* valuep, sb4 value_sz, ub2 dty,
                   void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len, ub4* curelep, ub4 mode)
{
    SIROL_NEXT(OCIBindByPos);
    const sword rc = real(stmtp, bindpp, errhp, position, valuep, value_sz, dty, indp, alenp, rcodep, maxarr_len, curelep, mode);
    return record("OCIBindByPos", rc, stmtp, errhp, mode);
}

sword OCIDefineByPos2(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position, void* valuep, sb8 value_sz,
                      ub2 dty, void* indp, ub4* rlenp, ub2* rcodep, ub4 mode)
{
    SIROL_NEXT(OCIDefineByPos2);
    const sword rc = real(stmtp, defnpp, errhp, position, valuep, value_sz, dty, indp, rlenp, rcodep, mode);
    return record("OCIDefineByPos2", rc, stmtp, errhp, mode);
}

sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4 flags)
{
    SIROL_NEXT(OCITransCommit);
    return record("OCITransCommit", real(svchp, errhp, flags), svchp, errhp, flags);
}

sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4 flags)
{
    SIROL_NEXT(OCITransRollback);
    return record("OCITransRollback", real(svchp, errhp, flags), svchp, errhp, flags);
}

sword OCIBreak(void* hndlp, OCIError* errhp)
{
    SIROL_NEXT(OCIBreak);
    return record("OCIBreak", real(hndlp, errhp), hndlp, errhp, 0);
}

sword OCIReset(void* hndlp, OCIError* errhp)
{
    SIROL_NEXT(OCIReset);
    return record("OCIReset", real(hndlp, errhp), hndlp, errhp, 0);
}

void OCIClientVersion(sword* major_version, sword* minor_version, sword* update_num, sword* patch_num,
                      sword* port_update_num)
{
    SIROL_NEXT(OCIClientVersion);
    real(major_version, minor_version, update_num, patch_num, port_update_num);
    record("OCIClientVersion", oci::SUCCESS, nullptr, nullptr, 0);
}

sword OCILobCreateTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub2 csid, ub1 csfrm, ub1 lobtype,
                            boolean cache, ub2 duration)
{
    SIROL_NEXT(OCILobCreateTemporary);
    return record("OCILobCreateTemporary", real(svchp, errhp, locp, csid, csfrm, lobtype, cache, duration), locp, errhp, lobtype);
}

sword OCILobWrite2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byte_amtp, oraub8* char_amtp,
                   oraub8 offset, void* bufp, oraub8 buflen, ub1 piece, void* ctxp, OCICallbackLobWrite2 cbfp, ub2 csid,
                   ub1 csfrm)
{
    SIROL_NEXT(OCILobWrite2);
    const sword rc = real(svchp, errhp, locp, byte_amtp, char_amtp, offset, bufp, buflen, piece, ctxp, cbfp, csid, csfrm);
    return record("OCILobWrite2", rc, locp, errhp, piece);
}

sword OCILobFreeTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp)
{
    SIROL_NEXT(OCILobFreeTemporary);
    return record("OCILobFreeTemporary", real(svchp, errhp, locp), locp, errhp, 0);
}

}  // extern "C"
