#include "sqltool/sql_files.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "common/error.h"
#include "common/text_file.h"

namespace sirol::sqltool {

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

void write_file_bytes(const QString& path, const QByteArray& bytes) { writeFileBytes(path, bytes); }

QByteArray read_file_bytes(const QString& path) { return readRegularFile(path); }

}  // namespace sirol::sqltool
