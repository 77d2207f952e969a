#pragma once

// Savepoints of a demo session and the scope of one server call built on
// them; shared by plain statements, stored procedures and blocks.
#include <optional>

#include <QByteArray>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/session.h"

namespace sirol::sim {

// A savepoint of the session's transaction; gone once that transaction
// has ended (a COMMIT, ROLLBACK or DDL inside the call).
struct SimSession::Savepoint {
    Savepoint(SimSession& s, const char* name) : s(s), name(name)
    {
        s.plain(("SAVEPOINT " + this->name).constData());
        serial = s.transactions_;
    }
    bool live() const { return s.inTransaction_ && s.transactions_ == serial && s.conn_; }
    void release()
    {
        if (live()) s.plain(("RELEASE " + name).constData());
    }
    void undo() noexcept
    {
        if (live()) sqlite3_exec(s.conn_->db, ("ROLLBACK TO " + name + "; RELEASE " + name).constData(), nullptr, nullptr, nullptr);
    }

    SimSession& s;
    QByteArray name;
    unsigned long serial = 0;
};

// One call of the server, a block or a stored procedure. Outside a begun
// transaction its work commits once, at its end; inside one nothing is
// committed unless the call says so. A failed call leaves nothing of its
// own work, while a begun transaction goes on.
struct SimSession::CallScope {
    explicit CallScope(SimSession& s) : s(s) {}

    // Before each statement: a COMMIT, ROLLBACK or DDL may have ended the
    // transaction, and what follows belongs to the call again.
    void open()
    {
        if (start && start->live()) return;
        start.reset();
        own = !s.inTransaction_;
        if (own) s.begin();
        start.emplace(s, "oracle_call");
    }
    void finish()
    {
        if (!start || !start->live()) return;
        if (own) s.commit();
        else start->release();
    }
    void undo() noexcept
    {
        if (!start || !start->live()) return;
        start->undo();
        if (!own) return;
        try {
            s.rollback();
        } catch (const db::DbError&) {
        }
    }

    SimSession& s;
    bool own = false;
    std::optional<Savepoint> start;
};

}  // namespace sirol::sim
