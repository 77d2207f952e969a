#include "common/text_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace sirol {

namespace {

Error fileError(const QString& path, const QString& reason)
{
    return Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason));
}
}  // namespace

void writeFileBytes(const QString& path, const QByteArray& bytes, FileAccess access)
{
    QSaveFile file(path);
    // Unbuffered: a buffered flush at commit loses the error of a partial
    // write (disk full, size limit) and would replace the old file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw fileError(path, file.errorString());
    // Set on the temporary file before anything private is written to it.
    if (access == FileAccess::Private && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        throw fileError(path, file.errorString());
    }
    if (file.write(bytes) != bytes.size()) {
        const int code = errno;
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(code);
        file.cancelWriting();
        throw fileError(path, reason);
    }
    if (!file.commit())
        throw fileError(path, file.errorString());
}

void writeTextFile(const QString& path, const QString& text, FileAccess access)
{
    QString crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            crlf += u'\r';
        crlf += text[i];
    }
    writeFileBytes(path, crlf.toUtf8(), access);
}

void writeTextLines(const QString& path, const QStringList& lines, FileAccess access)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    writeFileBytes(path, bytes, access);
}

QByteArray readRegularFile(const QString& path)
{
    // Opened without blocking and checked on the open descriptor: opening a
    // FIFO for reading would otherwise wait for a writer for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw fileError(path, qt_error_string(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        throw fileError(path, qt_error_string(code));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw fileError(path, QStringLiteral("not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw fileError(path, file.errorString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw fileError(path, file.errorString());
    return bytes;
}

QStringList readTextLines(const QString& path)
{
    const QByteArray bytes = readRegularFile(path);
    QStringDecoder utf8(QStringDecoder::Utf8);  // skips a leading BOM
    const QString text = utf8(bytes);
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

}  // namespace sirol
