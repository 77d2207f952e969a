#pragma once

#include <QString>

struct sqlite3;

namespace sirol::sim {

struct Connection;

// A double as Oracle would print it: plain decimals rounded to the 15
// significant digits a double holds, an exponent only for very large or
// small magnitudes. readsAs, when given, receives the double the text reads as.
QString formatNumber(double d, double* readsAs = nullptr);

// Registers the Oracle functions SQLite lacks (NVL, NVL2, DECODE, INITCAP,
// ORA_CONCAT, ORA_DIV, ORA_MUL, ORA_SYSDATE, ORA_TYPE) and replaces SUBSTR, INSTR, UPPER and
// LOWER with Oracle's rules.
// TO_CHAR and TO_DATE without a format use *dateFormat (DD-MON-RR when
// null), which must outlive the connection.
void registerFunctions(sqlite3* db, const QString* dateFormat = nullptr);

// LPAD, RPAD, CONCAT, REPLACE, TRANSLATE, CHR, NLS_INITCAP, NLS_UPPER,
// NLS_LOWER, NLSSORT, GREATEST, LEAST, VSIZE, ASCIISTR, UNISTR, SUBSTRB and
// the DBMS_LOB functions (as DBMS_LOB$SUBSTR, ...) and LISTAGG (as ORA_LISTAGG).
void registerTextFunctions(sqlite3* db);

// REGEXP_LIKE, REGEXP_SUBSTR, REGEXP_INSTR, REGEXP_REPLACE and REGEXP_COUNT.
void registerRegexpFunctions(sqlite3* db);

// MOD with Oracle's rules, REMAINDER, WIDTH_BUCKET, BITAND, BIN_TO_NUM, NANVL,
// LNNVL, ASCII, LENGTHB, INSTRB, ORA_HASH and SYS_GUID.
void registerNumericFunctions(sqlite3* db);

// STDDEV, VARIANCE, their _POP and _SAMP forms, CORR, COVAR_POP, COVAR_SAMP,
// the REGR_ family, MEDIAN, and ORA_PERCENTILE_CONT, ORA_PERCENTILE_DISC and
// ORA_KEEP and ORA_HYPOTHETICAL, which PERCENTILE_CONT / _DISC ... WITHIN
// GROUP, an aggregate's KEEP (DENSE_RANK ...) and RANK, DENSE_RANK,
// PERCENT_RANK, CUME_DIST (v) WITHIN GROUP become; all aggregate and analytic.
void registerStatisticFunctions(sqlite3* db);

// ORA_ADD, ORA_SUB, NEXT_DAY, ORA_EXTRACT and SYS_CONTEXT of the session.
void registerDateFunctions(Connection& c, const QString& service);

}  // namespace sirol::sim
