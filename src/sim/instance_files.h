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

// Marks a schema whose user is being dropped; the file goes once the
// dictionary no longer lists the user.
QString droppingMarker(const QString& schemaFile);
// Creates a marker file (owner-only), not yet synced.
void createMarker(const QString& marker);
// The schema file of a user in an instance folder.
QString schemaFileIn(const QString& folder, const QString& user);
// Removes a schema file with its log and index files.
void removeSchemaFiles(const QString& schemaFile);

// Makes the names just created or removed in a folder durable.
void syncFolder(const QString& folder);
// Makes the content of a file durable.
void syncFile(const QString& path);

}  // namespace sirol::sim
