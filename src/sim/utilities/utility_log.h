#pragma once

// What the export and import programs report: each line goes to standard
// output and, once it is open, to the LOG= file; the banner and the closing
// line in the database utilities' form.

#include <cstdio>
#include <memory>

#include <QFile>
#include <QString>

namespace sirol::sim::utilities {

class UtilityLog {
public:
    // path empty: standard output only. False when the file cannot be written.
    bool open(const QString& path);
    void line(const QString& text = {});
    void warn(const QString& text);  // a line that makes the run end "with warnings"
    bool warned() const { return warned_; }
    // "Export: Release ... - Production on ..." with the empty line before it.
    void banner(const QString& what);
    // The closing line; returns the exit status.
    int finish(const QString& what);  // "Export" or "Import"
    int fail(const QString& prefix);  // "EXP" or "IMP": "...-00000: ... terminated unsuccessfully", status 1

private:
    std::unique_ptr<QFile> file_;
    bool warned_ = false;
};

QString tableLine(const QString& verb, const QString& name, long long rows);  // ". . exporting table ... rows exported"

}  // namespace sirol::sim::utilities
