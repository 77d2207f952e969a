#pragma once

// SQL trace of other sessions in the demo instance:
// SYS.DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION(sid, serial#, sql_trace), which
// only logins with DBA rights see. The switch shows in v$session.sql_trace;
// each switch-on starts a trace file under trace/ in the instance folder.

namespace sirol::sim {

// Registers the procedure once for the process.
void registerTraceProcedures();

}  // namespace sirol::sim
