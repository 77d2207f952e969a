#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/db/driver.h"
#include "common/db/error.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace sirol::test {

// Tests that talk to a driver's sessions directly, reading results as text.
// The fixture that derives sets the driver.
class DriverTest : public ::testing::Test {
protected:
    std::unique_ptr<db::DriverSession> logon(const QString& user = QStringLiteral("SCOTT"),
                                             const QString& password = QStringLiteral("tiger"),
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

    static db::BoundParam param(db::ParamType type, const db::Value& value,
                                db::ParamDirection direction = db::ParamDirection::Input, int size = 0)
    {
        db::BoundParam p;
        p.type = type;
        p.value = value;
        p.direction = direction;
        p.size = size;
        return p;
    }

    std::shared_ptr<db::Driver> driver;
};

}  // namespace sirol::test
