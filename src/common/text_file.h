#pragma once

#include <QString>
#include <QStringList>

#include "common/error.h"

namespace sirol {

enum class FileAccess { Normal, Private };  // Private: mode 0600 from the start

// Text files are UTF-8 with CR LF line ends. Writes go through a temporary
// file that replaces the target only when complete, so a failed write keeps
// the old file. Every failure throws sirol::Error with a description.

// Writes the bytes as they are.
void writeFileBytes(const QString& path, const QByteArray& bytes, FileAccess access = FileAccess::Normal);
// Writes text, turning each bare LF into CR LF.
void writeTextFile(const QString& path, const QString& text, FileAccess access = FileAccess::Normal);
// Writes each line followed by CR LF.
void writeTextLines(const QString& path, const QStringList& lines, FileAccess access = FileAccess::Normal);
// Reads the lines of a file with LF or CR LF ends (no empty last line for a
// final line end).
QStringList readTextLines(const QString& path);

// The whole content of a regular file (a symbolic link to one is followed).
// Anything else (a FIFO, a device, a folder) is refused without waiting on it.
QByteArray readRegularFile(const QString& path);

}  // namespace sirol
