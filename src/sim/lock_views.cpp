// Locks as SQL over the sessions, transactions and changed tables of the performance model.
#include "sim/lock_views.h"

#include <QString>

#include "sim/dictionary.h"

namespace sirol::sim {

std::vector<DictionaryView> lockViews()
{
    std::vector<DictionaryView> out;
    auto view = [&](const char* name, const QString& body) { out.push_back({QLatin1String(name), body}); };
    // The changed tables with their objects and the transaction that holds them.
    const QString held = QStringLiteral(
        "SELECT l.SID, l.OWNER, l.OBJECT_NAME, o.OBJECT_ID, s.SADDR, s.USERNAME, s.OSUSER, s.PROCESS, s.LAST_CALL_ET, "
        "t.XIDUSN, t.XIDSLOT, t.XIDSQN FROM main.\"ORA$LOCKED_TABLES\" l JOIN main.\"V$SESSION\" s ON s.SID = l.SID "
        "LEFT JOIN main.\"V$TRANSACTION\" t ON t.SES_ADDR = s.SADDR "
        "LEFT JOIN DBA_OBJECTS o ON o.OWNER = l.OWNER AND o.OBJECT_NAME = l.OBJECT_NAME AND o.OBJECT_TYPE = 'TABLE'");
    const QString since = QStringLiteral("CAST((julianday(ORA_SYSDATE()) - julianday(s.LOGON_TIME)) * 86400 AS INTEGER)");
    view("V$LOCK",
         QStringLiteral(
             "SELECT ADDR, ADDR AS KADDR, SID, TYPE, ID1, ID2, LMODE, 0 AS REQUEST, CTIME, 0 AS BLOCK, 0 AS CON_ID FROM ("
             // the instance's own: redo thread, media recovery per data file, control file, reuse of files
             "SELECT '00' || s.SADDR AS ADDR, s.SID, 'RT' AS TYPE, 1 AS ID1, 0 AS ID2, 6 AS LMODE, %1 AS CTIME FROM main.\"V$SESSION\" s "
             "WHERE s.PROGRAM LIKE '%(LGWR)' "
             "UNION ALL SELECT '01' || s.SADDR || f.FILE_ID, s.SID, 'MR', f.FILE_ID, 0, 4, %1 FROM main.\"V$SESSION\" s, SYS.STORAGE_FILES f "
             "WHERE s.PROGRAM LIKE '%(DBW0)' AND f.TEMPORARY = 0 "
             "UNION ALL SELECT '02' || s.SADDR, s.SID, 'CF', 0, 0, 2, %1 FROM main.\"V$SESSION\" s WHERE s.PROGRAM LIKE '%(CKPT)' "
             "UNION ALL SELECT '03' || s.SADDR, s.SID, 'RS', 25, 1, 2, %1 FROM main.\"V$SESSION\" s WHERE s.PROGRAM LIKE '%(CKPT)' "
             // every user session holds its edition
             "UNION ALL SELECT '04' || s.SADDR, s.SID, 'AE', 134, 0, 4, %1 FROM main.\"V$SESSION\" s WHERE s.TYPE = 'USER' "
             // an open transaction: its undo slot exclusively, the tables it changed in row-exclusive mode
             "UNION ALL SELECT '05' || t.ADDR, s.SID, 'TX', t.XIDUSN * 65536 + t.XIDSLOT, t.XIDSQN, 6, s.LAST_CALL_ET "
             "FROM main.\"V$TRANSACTION\" t JOIN main.\"V$SESSION\" s ON s.SADDR = t.SES_ADDR "
             "UNION ALL SELECT '06' || h.SADDR || h.OBJECT_ID, h.SID, 'TM', h.OBJECT_ID, 0, 3, h.LAST_CALL_ET FROM (%2) h)")
             .arg(since, held));
    view("V$LOCKED_OBJECT", QStringLiteral("SELECT XIDUSN, XIDSLOT, XIDSQN, OBJECT_ID, SID AS SESSION_ID, USERNAME AS ORACLE_USERNAME, "
                                           "OSUSER AS OS_USER_NAME, PROCESS, 3 AS LOCKED_MODE, 0 AS CON_ID FROM (%1)")
                                .arg(held));
    view("DBA_DML_LOCKS", QStringLiteral("SELECT SID AS SESSION_ID, OWNER, OBJECT_NAME AS NAME, 'Row-X (SX)' AS MODE_HELD, "
                                         "'None' AS MODE_REQUESTED, LAST_CALL_ET AS LAST_CONVERT, 'Not Blocking' AS BLOCKING_OTHERS "
                                         "FROM (%1)")
                              .arg(held));
    // Sessions of the instance do not wait on one another's row locks: a change waits for the file instead.
    view("DBA_BLOCKERS", QStringLiteral("SELECT NULL AS HOLDING_SESSION, 0 AS CON_ID WHERE 0"));
    view("DBA_WAITERS", QStringLiteral("SELECT NULL AS WAITING_SESSION, NULL AS HOLDING_SESSION, NULL AS LOCK_TYPE, NULL AS MODE_HELD, "
                                       "NULL AS MODE_REQUESTED, NULL AS LOCK_ID1, NULL AS LOCK_ID2, 0 AS CON_ID WHERE 0"));
    return out;
}

}  // namespace sirol::sim
