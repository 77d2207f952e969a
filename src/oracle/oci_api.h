#pragma once

#include <cstddef>
#include <cstdint>

// Our own declarations of the documented Oracle Call Interface entry points,
// handle types, constants and attribute numbers that the driver uses. The
// client library is loaded at run time; nothing here links against it.

using ub1 = std::uint8_t;
using sb1 = std::int8_t;
using ub2 = std::uint16_t;
using sb2 = std::int16_t;
using ub4 = std::uint32_t;
using sb4 = std::int32_t;
using sb8 = std::int64_t;
using sword = int;
using OraText = unsigned char;
using oraub8 = std::uint64_t;
using boolean = int;

// Handles and descriptors are opaque to the caller.
struct OCIEnv;
struct OCIError;
struct OCISvcCtx;
struct OCIServer;
struct OCISession;
struct OCIStmt;
struct OCIBind;
struct OCIDefine;
struct OCIParam;
struct OCISnapshot;
struct OCILobLocator;

struct OCITime {
    ub1 OCITimeHH;
    ub1 OCITimeMI;
    ub1 OCITimeSS;
};

// The external DATE form SQLT_ODT.
struct OCIDate {
    sb2 OCIDateYYYY;
    ub1 OCIDateMM;
    ub1 OCIDateDD;
    OCITime OCIDateTime;
};

namespace sirol::oracle::oci {

// Return codes
inline constexpr sword SUCCESS = 0;
inline constexpr sword SUCCESS_WITH_INFO = 1;
inline constexpr sword NEED_DATA = 99;
inline constexpr sword NO_DATA = 100;
inline constexpr sword ERROR = -1;
inline constexpr sword INVALID_HANDLE = -2;
inline constexpr sword STILL_EXECUTING = -3123;

// Modes and flags
inline constexpr ub4 DEFAULT = 0x00;
inline constexpr ub4 THREADED = 0x01;
inline constexpr ub4 COMMIT_ON_SUCCESS = 0x20;
inline constexpr ub4 NTV_SYNTAX = 1;
inline constexpr ub2 FETCH_NEXT = 0x02;
inline constexpr ub4 CRED_RDBMS = 1;
inline constexpr ub1 ONE_PIECE = 0;
inline constexpr ub1 TEMP_CLOB = 2;
inline constexpr ub2 DURATION_SESSION = 10;

// Handle types
inline constexpr ub4 HTYPE_ENV = 1;
inline constexpr ub4 HTYPE_ERROR = 2;
inline constexpr ub4 HTYPE_SVCCTX = 3;
inline constexpr ub4 HTYPE_STMT = 4;
inline constexpr ub4 HTYPE_BIND = 5;
inline constexpr ub4 HTYPE_DEFINE = 6;
inline constexpr ub4 HTYPE_SERVER = 8;
inline constexpr ub4 HTYPE_SESSION = 9;

// Descriptor types
inline constexpr ub4 DTYPE_LOB = 50;
inline constexpr ub4 DTYPE_PARAM = 53;

// Attributes
inline constexpr ub4 ATTR_DATA_SIZE = 1;
inline constexpr ub4 ATTR_DATA_TYPE = 2;
inline constexpr ub4 ATTR_NAME = 4;
inline constexpr ub4 ATTR_PRECISION = 5;
inline constexpr ub4 ATTR_SCALE = 6;
inline constexpr ub4 ATTR_SERVER = 6;
inline constexpr ub4 ATTR_TYPE_NAME = 8;
inline constexpr ub4 ATTR_SCHEMA_NAME = 9;
inline constexpr ub4 ATTR_SESSION = 7;
inline constexpr ub4 ATTR_ROW_COUNT = 9;
inline constexpr ub4 ATTR_PREFETCH_ROWS = 11;
inline constexpr ub4 ATTR_PARAM_COUNT = 18;
inline constexpr ub4 ATTR_USERNAME = 22;
inline constexpr ub4 ATTR_PASSWORD = 23;
inline constexpr ub4 ATTR_STMT_TYPE = 24;
inline constexpr ub4 ATTR_CHARSET_FORM = 32;
inline constexpr ub4 ATTR_SERVER_STATUS = 143;
inline constexpr ub4 ATTR_ROWS_FETCHED = 197;
inline constexpr ub4 ATTR_CALL_TIMEOUT = 531;  // client 18 and later

// Character set forms
inline constexpr ub1 SQLCS_IMPLICIT = 1;
inline constexpr ub1 SQLCS_NCHAR = 2;

inline constexpr ub4 SERVER_NOT_CONNECTED = 0;
inline constexpr ub4 SERVER_NORMAL = 1;

// Statement types (OCI_ATTR_STMT_TYPE)
inline constexpr ub2 STMT_UNKNOWN = 0;
inline constexpr ub2 STMT_SELECT = 1;
inline constexpr ub2 STMT_UPDATE = 2;
inline constexpr ub2 STMT_DELETE = 3;
inline constexpr ub2 STMT_INSERT = 4;
inline constexpr ub2 STMT_CREATE = 5;
inline constexpr ub2 STMT_DROP = 6;
inline constexpr ub2 STMT_ALTER = 7;
inline constexpr ub2 STMT_BEGIN = 8;
inline constexpr ub2 STMT_DECLARE = 9;
inline constexpr ub2 STMT_CALL = 10;
inline constexpr ub2 STMT_MERGE = 16;

// External and internal data types
inline constexpr ub2 SQLT_CHR = 1;
inline constexpr ub2 SQLT_NUM = 2;
inline constexpr ub2 SQLT_INT = 3;
inline constexpr ub2 SQLT_FLT = 4;
inline constexpr ub2 SQLT_STR = 5;
inline constexpr ub2 SQLT_VNU = 6;
inline constexpr ub2 SQLT_LNG = 8;
inline constexpr ub2 SQLT_VCS = 9;
inline constexpr ub2 SQLT_RID = 11;
inline constexpr ub2 SQLT_DAT = 12;
inline constexpr ub2 SQLT_BFLOAT = 21;
inline constexpr ub2 SQLT_BDOUBLE = 22;
inline constexpr ub2 SQLT_BIN = 23;
inline constexpr ub2 SQLT_LBI = 24;
inline constexpr ub2 SQLT_UIN = 68;
inline constexpr ub2 SQLT_AFC = 96;
inline constexpr ub2 SQLT_IBFLOAT = 100;
inline constexpr ub2 SQLT_IBDOUBLE = 101;
inline constexpr ub2 SQLT_RDD = 104;
inline constexpr ub2 SQLT_NTY = 108;  // object types, XMLType
inline constexpr ub2 SQLT_REF = 110;
inline constexpr ub2 SQLT_CLOB = 112;
inline constexpr ub2 SQLT_BLOB = 113;
inline constexpr ub2 SQLT_BFILE = 114;
inline constexpr ub2 SQLT_RSET = 116;  // REF CURSOR
inline constexpr ub2 SQLT_JSON = 119;
inline constexpr ub2 SQLT_VEC = 127;
inline constexpr ub2 SQLT_ODT = 156;
inline constexpr ub2 SQLT_TIMESTAMP = 187;
inline constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
inline constexpr ub2 SQLT_INTERVAL_YM = 189;
inline constexpr ub2 SQLT_INTERVAL_DS = 190;
inline constexpr ub2 SQLT_UROWID = 208;
inline constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;
inline constexpr ub2 SQLT_BOL = 252;

// AL32UTF8
inline constexpr ub2 CHARSET_AL32UTF8 = 873;

// Column return codes
inline constexpr ub2 RCODE_NULL = 1405;
inline constexpr ub2 RCODE_TRUNCATED = 1406;

inline constexpr std::size_t ERROR_MAXMSG_SIZE = 3072;

}  // namespace sirol::oracle::oci

// The entry points, exactly as documented. The driver never calls these
// names directly: it resolves them from the loaded library, using the
// declarations only for the pointer types.
extern "C" {
sword OCIEnvNlsCreate(OCIEnv** envp, ub4 mode, void* ctxp, void* (*malocfp)(void*, std::size_t),
                      void* (*ralocfp)(void*, void*, std::size_t), void (*mfreefp)(void*, void*),
                      std::size_t xtramem_sz, void** usrmempp, ub2 charset, ub2 ncharset);
sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, std::size_t xtramem_sz, void** usrmempp);
sword OCIHandleFree(void* hndlp, ub4 type);
sword OCIDescriptorFree(void* descp, ub4 type);
sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, OCIError* errhp);
sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                 OCIError* errhp);
sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz,
                  ub4 type);
sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len, ub4 mode);
sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4 mode);
sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode);
sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode);
sword OCIStmtPrepare2(OCISvcCtx* svchp, OCIStmt** stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len,
                      const OraText* key, ub4 keylen, ub4 language, ub4 mode);
sword OCIStmtRelease(OCIStmt* stmtp, OCIError* errhp, const OraText* key, ub4 keylen, ub4 mode);
sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                     const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode);
sword OCIStmtFetch2(OCIStmt* stmthp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4 fetchOffset, ub4 mode);
sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos);
sword OCIBindByPos(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, ub4 position, void* valuep, sb4 value_sz,
                   ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len, ub4* curelep, ub4 mode);
sword OCIDefineByPos2(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position, void* valuep,
                      sb8 value_sz, ub2 dty, void* indp, ub4* rlenp, ub2* rcodep, ub4 mode);
sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
sword OCIBreak(void* hndlp, OCIError* errhp);
sword OCIReset(void* hndlp, OCIError* errhp);
void OCIClientVersion(sword* major_version, sword* minor_version, sword* update_num, sword* patch_num,
                      sword* port_update_num);
sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type, std::size_t xtramem_sz, void** usrmempp);
sword OCILobCreateTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub2 csid, ub1 csfrm, ub1 lobtype,
                            boolean cache, ub2 duration);
using OCICallbackLobWrite2 = sb4 (*)(void* ctxp, void* bufp, oraub8* lenp, ub1* piecep, void** changed_bufpp,
                                     oraub8* changed_lenp);
sword OCILobWrite2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byte_amtp, oraub8* char_amtp,
                   oraub8 offset, void* bufp, oraub8 buflen, ub1 piece, void* ctxp, OCICallbackLobWrite2 cbfp, ub2 csid,
                   ub1 csfrm);
sword OCILobFreeTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp);
}
