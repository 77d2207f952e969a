#include "support/scripted_driver.h"

#include <gtest/gtest.h>

namespace sirol::test {

using db::DbError;

struct ScriptedDriver::State {
    std::map<QString, std::deque<Answer>> answers;
    std::map<QString, DbError> failures;
    std::vector<Call> calls;
    QStringList events;
    std::vector<db::LogonInfo> logons;
    bool strict = true;

    void check(const QString& operation) const
    {
        if (const auto it = failures.find(operation); it != failures.end())
            throw it->second;
    }
};

namespace {

class ScriptedCursor final : public db::DriverCursor {
public:
    explicit ScriptedCursor(ScriptedDriver::Rows rows) : rows_(std::move(rows)) {}
    int columnCount() const override { return static_cast<int>(rows_.columns.size()); }
    QString columnName(int index) const override
    {
        if (index < 0 || index >= columnCount())
            throw DbError(QStringLiteral("Column %1 out of range").arg(index));
        return rows_.columns[index];
    }
    bool fetch() override
    {
        if (row_ < static_cast<long long>(rows_.rows.size()))
            ++row_;
        return row_ < static_cast<long long>(rows_.rows.size());
    }
    db::Value value(int index) const override
    {
        if (row_ < 0 || row_ >= static_cast<long long>(rows_.rows.size()))
            throw DbError(QStringLiteral("No current row"));
        const auto& row = rows_.rows[static_cast<size_t>(row_)];
        if (index < 0 || index >= static_cast<int>(row.size()))
            throw DbError(QStringLiteral("Column %1 out of range").arg(index));
        return row[static_cast<size_t>(index)];
    }

private:
    ScriptedDriver::Rows rows_;
    long long row_ = -1;
};

class ScriptedSession final : public db::DriverSession {
public:
    explicit ScriptedSession(std::shared_ptr<ScriptedDriver::State> state) : state_(std::move(state)) {}

    db::ExecResult execute(const QString& sql, std::vector<db::BoundParam>& params,
                           const db::ExecOptions& options) override
    {
        state_->calls.push_back({sql, params, options});
        state_->events << QStringLiteral("execute ") + sql;
        if (closed_)
            throw DbError(QStringLiteral("The session is closed."));
        auto it = state_->answers.find(sql.simplified());
        if (it == state_->answers.end() || it->second.empty()) {
            if (state_->strict)
                ADD_FAILURE() << "unscripted text: " << sql.toStdString();
            throw DbError::ora(900, QStringLiteral("invalid SQL statement"));
        }
        const ScriptedDriver::Answer answer = it->second.front();
        if (it->second.size() > 1)
            it->second.pop_front();
        if (answer.error)
            throw *answer.error;
        for (auto& p : params) {
            if (p.direction == db::ParamDirection::Input)
                continue;
            if (const auto out = answer.outputs.find(p.name); out != answer.outputs.end())
                p.value = out->second;
        }
        db::ExecResult result;
        result.rowsAffected = answer.rowsAffected;
        if (answer.rows)
            result.cursor = std::make_unique<ScriptedCursor>(*answer.rows);
        return result;
    }

    void begin() override
    {
        step(QStringLiteral("begin"));
        if (inTransaction_)
            throw DbError(QStringLiteral("A transaction is already begun."));
        inTransaction_ = true;
    }
    void commit() override
    {
        step(QStringLiteral("commit"));
        inTransaction_ = false;
    }
    void rollback() override
    {
        step(QStringLiteral("rollback"));
        inTransaction_ = false;
    }
    bool inTransaction() const override { return inTransaction_; }
    void close() override
    {
        if (closed_)
            return;
        step(QStringLiteral("close"));
        closed_ = true;
        inTransaction_ = false;
    }

private:
    void step(const QString& operation)
    {
        state_->events << operation;
        state_->check(operation);
    }

    std::shared_ptr<ScriptedDriver::State> state_;
    bool inTransaction_ = false;
    bool closed_ = false;
};

}  // namespace

ScriptedDriver::Rows ScriptedDriver::Rows::texts(const QStringList& columns, const std::vector<QStringList>& rows)
{
    Rows out{columns, {}};
    for (const QStringList& row : rows) {
        std::vector<db::Value> values;
        for (const QString& v : row)
            values.push_back(db::Value::text(v));
        out.rows.push_back(std::move(values));
    }
    return out;
}

ScriptedDriver::ScriptedDriver() : state_(std::make_shared<State>()) {}

void ScriptedDriver::setStrict(bool on) { state_->strict = on; }

void ScriptedDriver::script(const QString& sql, Answer answer)
{
    state_->answers[sql.simplified()].push_back(std::move(answer));
}

void ScriptedDriver::answer(const QString& sql, Rows rows)
{
    Answer a;
    a.rows = std::move(rows);
    script(sql, std::move(a));
}

void ScriptedDriver::answer(const QString& sql, long long rowsAffected)
{
    Answer a;
    a.rowsAffected = rowsAffected;
    script(sql, std::move(a));
}

void ScriptedDriver::fail(const QString& sql, const DbError& error)
{
    Answer a;
    a.error = error;
    script(sql, std::move(a));
}

void ScriptedDriver::failOn(const QString& operation, const DbError& error)
{
    state_->failures.insert_or_assign(operation, error);
}

void ScriptedDriver::clearFailure(const QString& operation) { state_->failures.erase(operation); }

const std::vector<ScriptedDriver::Call>& ScriptedDriver::calls() const { return state_->calls; }

QStringList ScriptedDriver::sentTexts() const
{
    QStringList out;
    for (const auto& c : state_->calls)
        out << c.sql;
    return out;
}

const QStringList& ScriptedDriver::events() const { return state_->events; }
const std::vector<db::LogonInfo>& ScriptedDriver::logons() const { return state_->logons; }

std::unique_ptr<db::DriverSession> ScriptedDriver::logon(const db::LogonInfo& logon)
{
    state_->logons.push_back(logon);
    state_->events << QStringLiteral("logon %1 %2").arg(logon.service, logon.user);
    state_->check(QStringLiteral("logon"));
    return std::make_unique<ScriptedSession>(state_);
}

}  // namespace sirol::test
