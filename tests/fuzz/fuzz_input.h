#pragma once

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

// The fuzz input as the bytes and the text (decoded as UTF-8) a parser takes.
namespace sirol::fuzz {

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
inline QString text(const std::uint8_t* data, std::size_t size) { return QString::fromUtf8(bytes(data, size)); }

}  // namespace sirol::fuzz
