#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/db/driver.h"
#include "common/db/error.h"
#include "sim/sim.h"
#include "support/temp_dir.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace sirol::test {

// A demo instance in a fresh folder, with helpers that run statements on a
// driver session and read results as text.
class SimTest : public ::testing::Test {
protected:
    std::unique_ptr<db::DriverSession> logon(const QString& user = QStringLiteral("SCOTT"),
                                             const QString& password = QStringLiteral("TIGER"),
                                             const QString& service = QStringLiteral("DEMO"))
    {
        return driver->logon(db::LogonInfo{service, user, password});
    }

    static db::ExecResult run(db::DriverSession& s, const QString& sql, std::vector<db::BoundParam> params = {},
                              int timeout = 0)
    {
        db::ExecOptions options;
        options.timeoutSeconds = timeout;
        return s.execute(sql, params, options);
    }

    // Rows as text, cells joined by "|", nulls as "<null>".
    static QStringList rows(db::DriverSession& s, const QString& sql, std::vector<db::BoundParam> params = {})
    {
        db::ExecResult r = run(s, sql, std::move(params));
        QStringList out;
        if (!r.cursor) return out;
        while (r.cursor->fetch()) {
            QStringList cells;
            for (int i = 0; i < r.cursor->columnCount(); ++i) {
                const db::Value v = r.cursor->value(i);
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            out << cells.join(u'|');
        }
        return out;
    }

    static QString scalar(db::DriverSession& s, const QString& sql, std::vector<db::BoundParam> params = {})
    {
        const QStringList r = rows(s, sql, std::move(params));
        return r.isEmpty() ? QStringLiteral("<none>") : r.front();
    }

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

    static db::BoundParam param(db::ParamType type, const db::Value& value)
    {
        db::BoundParam p;
        p.type = type;
        p.value = value;
        return p;
    }

    TempFolder temp;
    QString folder = temp.path() + QStringLiteral("/demo");
    std::shared_ptr<db::Driver> driver = sim::makeDriver(folder);
};

}  // namespace sirol::test
