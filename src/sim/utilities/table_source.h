#pragma once

// What the export program reads of a table beyond its rows: its columns as
// declared, its key constraints and its other indexes, straight from the
// schema's database file (opened read-only).

#include <QString>
#include <QStringList>

#include "sim/utilities/dump_file.h"

namespace sirol::sim::utilities {

// The tables of a schema file, by name. Throws DbError when it cannot be read.
QStringList schemaTables(const QString& schemaFile);
// Fills columns, constraints and indexes of t (owner and name set).
void readDefinition(const QString& schemaFile, DumpTable& t);

}  // namespace sirol::sim::utilities
