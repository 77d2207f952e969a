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

    TempFolder temp;
    QString folder = temp.path() + QStringLiteral("/demo");
};

}  // namespace sirol::test
