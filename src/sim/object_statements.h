#pragma once

#include <functional>

#include <QString>

// ALTER of stored objects that changes no definition: PROCEDURE, FUNCTION,
// PACKAGE, TRIGGER, VIEW ... COMPILE; ALTER TRIGGER ... ENABLE | DISABLE;
// ALTER TABLE ... ENABLE | DISABLE ALL TRIGGERS.
namespace sirol::sim {

struct Connection;

// Runs the statement when it is one of these and returns true; false for
// any other. Throws DbError with Oracle's errors.
// beforeChange runs once the statement is known to be one, before it acts.
bool alterStoredObject(Connection& c, const QString& sql, const std::function<void()>& beforeChange);

// The dictionary table of disabled triggers, made when missing.
void installTriggerStatus(Connection& c);

}  // namespace sirol::sim
