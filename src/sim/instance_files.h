#pragma once

#include <QString>

// The file steps an instance folder is built with: the error that refuses
// the instance, the marker of a schema being built, and syncs that make what
// was written durable before a marker goes.
namespace sirol::sim {

// Throws ORA-01034 with the reason on its second line.
[[noreturn]] void instanceUnavailable(const QString& why);

// Marks a schema being built; a schema file that is unknown to the
// dictionary is rebuilt only when this marker shows it was left half-built.
QString buildingMarker(const QString& schemaFile);
// Creates the marker (owner-only), not yet synced: see syncFolder.
void markBuilding(const QString& schemaFile);

// Makes the names just created or removed in a folder durable.
void syncFolder(const QString& folder);
// Makes the content of a file durable.
void syncFile(const QString& path);

}  // namespace sirol::sim
