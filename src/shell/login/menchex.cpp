#include "shell/login/menchex.h"

#include <algorithm>
#include <array>

namespace sirol {

namespace {

constexpr int kSymbolCount = 250;
// Byte codes 0..255 plus the offset stay inside the 62,500 values of two
// symbols, and the CR LF pairs (read as index 0, 0) fall below it, so they
// decode to nothing.
constexpr int kOffset = 31250;
constexpr int kBytesPerLine = 20;

// 250 consecutive Hangul syllables from U+AC00: single UTF-16 units, none of
// them a line break.
constexpr std::array<QChar, kSymbolCount> buildSymbolTable()
{
    std::array<QChar, kSymbolCount> table{};
    for (int i = 0; i < kSymbolCount; ++i)
        table[static_cast<size_t>(i)] = QChar(static_cast<char16_t>(0xAC00 + i));
    return table;
}

constexpr std::array<QChar, kSymbolCount> kSymbols = buildSymbolTable();

int symbolIndex(QChar c)
{
    const auto it = std::find(kSymbols.begin(), kSymbols.end(), c);
    return it == kSymbols.end() ? 0 : static_cast<int>(it - kSymbols.begin());
}

// UTF-8, except that an unpaired surrogate is written as its own three-byte
// sequence instead of being replaced.
QByteArray toBytes(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// The inverse of toBytes; a byte that starts no well-formed sequence is
// dropped.
QString fromBytes(const QByteArray& bytes)
{
    QString out;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int length = 0;
        char32_t cp = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
            least = 0x10000;
        } else {
            ++i;
            continue;
        }
        bool wellFormed = i + length <= n;
        for (int k = 1; wellFormed && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            wellFormed = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!wellFormed || cp < least || cp > 0x10FFFF) {
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

}  // namespace

namespace MencHex {

QString scramble(const QString& text)
{
    const QByteArray bytes = toBytes(text);
    QString out;
    out.reserve(bytes.size() * 2 + bytes.size() / kBytesPerLine * 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int code = static_cast<unsigned char>(bytes[i]) + kOffset;
        out += kSymbols[static_cast<size_t>(code / kSymbolCount)];
        out += kSymbols[static_cast<size_t>(code % kSymbolCount)];
        if ((i + 1) % kBytesPerLine == 0)
            out += QStringLiteral("\r\n");
    }
    return out;
}

QString unscramble(const QString& scrambled)
{
    // Half the length, a half going to the even neighbour; a pair cut short
    // by the end of the text reads its missing symbol as index 0.
    const qsizetype half = scrambled.size() / 2;
    const qsizetype pairs = scrambled.size() % 2 == 0 || half % 2 == 0 ? half : half + 1;

    QByteArray bytes;
    bytes.reserve(pairs);
    for (qsizetype k = 0; k < pairs; ++k) {
        const int high = symbolIndex(scrambled[2 * k]);
        const int low = 2 * k + 1 < scrambled.size() ? symbolIndex(scrambled[2 * k + 1]) : 0;
        const int code = high * kSymbolCount + low - kOffset;
        if (code >= 0 && code <= 0xFF)
            bytes += char(code);
    }
    QString text = fromBytes(bytes);
    wipe(bytes);
    return text;
}

}  // namespace MencHex

QString encode_saved_password(const QString& password, const DataProtection& protection)
{
    if (password.isEmpty())
        return {};
    QByteArray plain = MencHex::scramble(password).toUtf8();
    const std::optional<QByteArray> sealed = protection.protect(plain);
    wipe(plain);
    if (!sealed)
        return {};
    return QString::fromLatin1(sealed->toBase64());
}

QString encode_saved_password(const QString& password)
{
    return encode_saved_password(password, DataProtection::forCurrentUser());
}

std::optional<QString> decode_saved_password(const QString& stored, const DataProtection& protection)
{
    if (stored.isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(stored.toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    std::optional<QByteArray> plain = protection.unprotect(*decoded);
    if (!plain)
        return std::nullopt;
    QString password = MencHex::unscramble(QString::fromUtf8(*plain));
    wipe(*plain);
    if (password.isEmpty())
        return std::nullopt;
    return password;
}

std::optional<QString> decode_saved_password(const QString& stored)
{
    return decode_saved_password(stored, DataProtection::forCurrentUser());
}

}  // namespace sirol
