#pragma once

// The demo instance's export file: a versioned header line, a checksum line
// and the exported users' tables (definitions, constraints, indexes, grants
// and rows) as one JSON document. A file that is not one, of a later version,
// or damaged is refused before anything is imported.

#include <vector>

#include <QString>
#include <QStringList>

#include "common/db/value.h"

namespace sirol::sim::utilities {

struct DumpColumn {
    QString name, type;
    bool nullable = true;
};

struct DumpConstraint {
    QString name;  // empty for an unnamed one
    QString kind;  // "P" primary key, "U" unique
    QStringList columns;
};

struct DumpIndex {
    QString name;
    bool unique = false;
    QStringList columns;
};

struct DumpGrant {
    QString grantee, privilege;
    bool grantable = false;
};

struct DumpTable {
    QString owner, name;
    std::vector<DumpColumn> columns;
    std::vector<DumpConstraint> constraints;
    std::vector<DumpIndex> indexes;
    std::vector<DumpGrant> grants;
    bool rowsExported = true;
    std::vector<std::vector<db::Value>> rows;
};

struct Dump {
    static constexpr int kVersion = 1;
    QString exportedBy;
    bool byDba = false;
    QString mode;  // "FULL", "USER" or "TABLE"
    QString created;
    std::vector<DumpTable> tables;
};

// Written through a temporary file: a failed export leaves no partial file.
// Throws sirol::Error.
void writeDump(const QString& path, const Dump& dump);

struct DumpError {
    QString message;  // the IMP- line
};
// Throws DumpError for a foreign, later or damaged file, sirol::Error when it
// cannot be read.
Dump readDump(const QString& path);

}  // namespace sirol::sim::utilities
