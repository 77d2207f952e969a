#include "sim/sql_area.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace sirol::sim {

QString sqlIdOf(const QString& text, std::uint32_t* hashValue)
{
    // The last 64 bits of the MD5 of the text and its terminating NUL, two
    // little-endian words, written in Oracle's base 32.
    const QByteArray md5 = QCryptographicHash::hash(text.toUtf8() + QByteArray(1, '\0'), QCryptographicHash::Md5);
    auto word = [&](int at) {
        std::uint32_t w = 0;
        for (int k = 3; k >= 0; --k) w = (w << 8) | static_cast<unsigned char>(md5[at + k]);
        return w;
    };
    const std::uint32_t high = word(8), low = word(12);
    if (hashValue) *hashValue = low;
    std::uint64_t n = (static_cast<std::uint64_t>(high) << 32) | low;
    static const char alphabet[] = "0123456789abcdfghjkmnpqrstuvwxyz";
    QString id(13, u'0');
    for (int i = 12; i >= 0; --i) {
        id[i] = QLatin1Char(alphabet[n & 31]);
        n >>= 5;
    }
    return id;
}

int commandTypeOf(const QString& text)
{
    static const QRegularExpression first(QStringLiteral("^\\s*(?:/\\*.*?\\*/\\s*)*\\(?\\s*([A-Za-z]+)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QString word = first.match(text).captured(1).toUpper();
    static const std::pair<const char*, int> commands[] = {
        {"CREATE", 1}, {"INSERT", 2}, {"SELECT", 3}, {"WITH", 3}, {"UPDATE", 6}, {"DELETE", 7}, {"DROP", 12},
        {"ALTER", 15}, {"GRANT", 17}, {"REVOKE", 18}, {"LOCK", 26}, {"COMMIT", 44}, {"ROLLBACK", 45}, {"SAVEPOINT", 46},
        {"BEGIN", 47}, {"DECLARE", 47}, {"CALL", 170}, {"MERGE", 189}, {"TRUNCATE", 85}, {"EXPLAIN", 50},
    };
    for (const auto& [name, type] : commands)
        if (word == QLatin1String(name)) return type;
    return 0;
}

SqlAreaEntry& SqlArea::loaded(std::size_t key, const QString& text, const QString& user, std::int64_t bytes, const QDateTime& now)
{
    SqlAreaEntry& e = entries_[key];
    if (e.sqlId.isEmpty()) {
        e.text = text;
        e.sqlId = sqlIdOf(text, &e.hashValue);
        e.commandType = commandTypeOf(text);
        e.parsingUser = user;
        e.firstLoad = now;
    } else {
        ++e.loads;
    }
    e.sharableMem = bytes;
    return e;
}

SqlAreaEntry* SqlArea::find(std::size_t key)
{
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<SqlAreaEntry> SqlArea::entries() const
{
    std::vector<SqlAreaEntry> out;
    out.reserve(entries_.size());
    for (const auto& [key, e] : entries_) out.push_back(e);
    return out;
}

}  // namespace sirol::sim
