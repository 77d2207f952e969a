#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/db/driver.h"
#include "common/db/error.h"

namespace sirol::test {

// A database driver for tests: its sessions answer scripted texts and record
// everything sent to them. Texts match after white space is simplified.
// Several answers for one text are used in turn, the last one repeating.
class ScriptedDriver : public db::Driver {
public:
    struct Rows {
        QStringList columns;
        std::vector<std::vector<db::Value>> rows;
        // All values as texts.
        static Rows texts(const QStringList& columns, const std::vector<QStringList>& rows);
    };
    struct Answer {
        std::optional<Rows> rows;                // a result set, or none
        long long rowsAffected = -1;
        std::map<QString, db::Value> outputs;    // written into out parameters by name
        std::optional<db::DbError> error;        // thrown instead
    };
    struct Call {
        QString sql;                             // as sent
        std::vector<db::BoundParam> params;      // as bound, before outputs
        db::ExecOptions options;
    };

    ScriptedDriver();

    void script(const QString& sql, Answer answer);
    void answer(const QString& sql, Rows rows);
    void answer(const QString& sql, long long rowsAffected);
    void fail(const QString& sql, const db::DbError& error);
    // Makes "logon", "begin", "commit", "rollback" or "close" fail until
    // cleared with clearFailure.
    void failOn(const QString& operation, const db::DbError& error);
    void clearFailure(const QString& operation);

    // An unscripted text throws ORA-00900; while strict it also fails the test.
    void setStrict(bool on);

    const std::vector<Call>& calls() const;
    QStringList sentTexts() const;
    // "logon <service> <user>", "execute <sql>", "begin", "commit", "rollback", "close".
    const QStringList& events() const;
    const std::vector<db::LogonInfo>& logons() const;

    QString name() const override { return QStringLiteral("scripted"); }
    std::unique_ptr<db::DriverSession> logon(const db::LogonInfo& logon) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace sirol::test
