#pragma once

#include <QStringList>

#include "sim/dialect.h"

// Row triggers kept as SQLite triggers, so that they fire as Oracle's do.
namespace sirol::sim {

struct Connection;

// The SQLite statements that make a CREATE TRIGGER fire: one trigger per
// event. Throws Oracle's compilation error for a body the instance could
// not run, so that such a trigger is never stored.
QStringList triggerCode(Connection& c, const CatalogStatement& st, const QString& owner, const QString& tableOwner);

// The statements that remove the SQLite triggers of OWNER.NAME.
QStringList dropTriggerCode(Connection& c, const QString& owner, const QString& name);

// Gives the login's triggers stored by an earlier version, which kept no
// SQLite triggers, the ones that make them fire.
void restoreTriggerCode(Connection& c);

}  // namespace sirol::sim
