#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/db/driver.h"
#include "common/db/error.h"
#include "sim/sim.h"
#include "support/driver_test.h"
#include "support/temp_dir.h"

namespace sirol::test {

// One statement on a given session and the rows or error it should give.
struct SessionStep {
    const char* sql;
    const char* expected;  // rows as "a|b; c|d", "no error" or the error
};

// A demo instance in a fresh folder, with helpers that run statements on a
// driver session and read results as text.
class SimTest : public DriverTest {
protected:
    SimTest() { driver = sim::makeDriver(folder); }

    // The description of the DbError the statement raises, or "no error".
    static QString errorOf(db::DriverSession& s, const QString& sql, int timeout = 0)
    {
        try {
            db::ExecResult r = run(s, sql, {}, timeout);
            if (r.cursor)
                while (r.cursor->fetch()) {
                }
        } catch (const db::DbError& e) {
            return e.description();
        }
        return QStringLiteral("no error");
    }

    // Every row of a query as "a|b; c|d" (nulls as <null>), "no error" for
    // other statements, or the description of the DbError it raises.
    static QString outcomeOf(db::DriverSession& s, const QString& sql)
    {
        try {
            db::ExecResult r = run(s, sql);
            if (!r.cursor) return QStringLiteral("no error");
            QStringList rows;
            while (r.cursor->fetch()) {
                QStringList cells;
                for (int i = 0; i < r.cursor->columnCount(); ++i) {
                    const db::Value v = r.cursor->value(i);
                    cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                }
                rows << cells.join(u'|');
            }
            return rows.join(QStringLiteral("; "));
        } catch (const db::DbError& e) {
            return e.description();
        }
    }

    // Runs the steps in order on one session, each checked against its outcome.
    static void runSteps(db::DriverSession& s, const std::vector<SessionStep>& steps)
    {
        for (const SessionStep& st : steps) EXPECT_EQ(outcomeOf(s, QString::fromUtf8(st.sql)), QString::fromUtf8(st.expected)) << st.sql;
    }

    TempFolder temp;
    QString folder = temp.path() + QStringLiteral("/demo");
};

// A table of statements run by SCOTT or by SYSTEM on one instance, each
// with the rows or error it should give.
class SimStepTest : public SimTest {
protected:
    struct Step {
        bool dba;  // run by SYSTEM, else by SCOTT
        const char* sql;
        const char* expected;  // rows as "a|b; c|d", "no error" or the error
    };

    void runSteps(const std::vector<Step>& steps)
    {
        const auto scott = logon();
        const auto system = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
        for (const Step& st : steps)
            EXPECT_EQ(outcomeOf(st.dba ? *system : *scott, QString::fromUtf8(st.sql)), QString::fromUtf8(st.expected)) << st.sql;
    }
};

}  // namespace sirol::test
