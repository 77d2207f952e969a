#include "sqltool/sql_files.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "common/error.h"
#include "common/text_file.h"

namespace sirol::sqltool {

namespace {
Error file_error(const QString& path, const QString& reason)
{
    return Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason));
}
}  // namespace

QString file_preset(int tab) { return QStringLiteral("SQL ") + QString::number(tab + 1); }

QByteArray sql_file_encoding(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(bytes);
    if (!utf8.hasError()) return kUtf8;
    return QStringDecoder(kKoreanCodePage).isValid() ? QByteArray(kKoreanCodePage) : QByteArray(kUtf8);
}

QByteArray sql_file_bytes(const QString& editorText, const QByteArray& encoding)
{
    QString out;
    out.reserve(editorText.size() + editorText.size() / 16 + 2);
    for (qsizetype i = 0; i < editorText.size(); ++i) {
        const QChar ch = editorText.at(i);
        if (ch == u'\n' && (i == 0 || editorText.at(i - 1) != u'\r')) out += u'\r';
        out += ch;
    }
    out += QStringLiteral("\r\n");
    if (!encoding.isEmpty() && encoding != kUtf8) {
        QStringEncoder encode(encoding.constData());
        if (encode.isValid()) {
            QByteArray bytes = encode(out);
            if (!encode.hasError()) return bytes;
        }
    }
    return out.toUtf8();
}

QString sql_text_from_file(const QByteArray& bytes)
{
    const QByteArray encoding = sql_file_encoding(bytes);
    QStringDecoder decode = encoding == kUtf8 ? QStringDecoder(QStringDecoder::Utf8)  // drops a leading BOM
                                              : QStringDecoder(encoding.constData());
    const QString text = decode(bytes);
    QString out;
    out.reserve(text.size() + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\r') continue;
        out += QStringView(text).mid(start, i - start);
        out += u'\n';
        if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) {
        out += QStringView(text).mid(start);
        out += u'\n';
    }
    return out;
}

QByteArray result_file_bytes(const QList<QStringList>& rows)
{
    QByteArray out;
    for (const QStringList& row : rows) {
        out += row.join(QLatin1Char(';')).toUtf8();
        out += "\r\n";
    }
    return out;
}

void write_file_bytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Unbuffered, so a short write is seen here and not lost at commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) throw file_error(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const int code = errno;
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(code);
        file.cancelWriting();
        throw file_error(path, reason);
    }
    if (!file.commit()) throw file_error(path, file.errorString());
}

QByteArray read_file_bytes(const QString& path) { return readRegularFile(path); }

}  // namespace sirol::sqltool
