#include "platform/protect.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace sirol {

namespace {

constexpr auto kKeyFileName = "protection.key";
using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Holds the key and wipes it on every way out.
struct KeyBuffer {
    Key bytes{};
    KeyBuffer() = default;
    KeyBuffer(const KeyBuffer&) = delete;
    KeyBuffer& operator=(const KeyBuffer&) = delete;
    ~KeyBuffer() { sodium_memzero(bytes.data(), bytes.size()); }
};

enum class KeyRead { Ok, Missing, Refused };

// Calls read or write until all size bytes have gone through; an interrupt
// is retried, an error or an early end fails.
template <class Byte, class Io>
bool transferFully(Io io, int fd, Byte* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = io(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool readFully(int fd, unsigned char* out, size_t size) { return transferFully(::read, fd, out, size); }
bool writeFully(int fd, const unsigned char* data, size_t size) { return transferFully(::write, fd, data, size); }

// The checks run on the opened file itself, so the file cannot be swapped
// between the check and the read.
KeyRead readKey(const QByteArray& path, Key& key)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? KeyRead::Missing : KeyRead::Refused;

    KeyRead result = KeyRead::Refused;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(key.size())) {
        unsigned char extra = 0;
        if (readFully(fd, key.data(), key.size()) && ::read(fd, &extra, 1) == 0)
            result = KeyRead::Ok;
    }
    ::close(fd);
    return result;
}

bool ensurePrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // Best effort: the key file's own mode and owner check carry the weight.
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return true;
}

// Writes a fresh key to a temporary file and links it into place, so a
// reader never sees half a key and a key made meanwhile by another process
// is kept.
bool createKey(const QString& folder, const QByteArray& path)
{
    if (!ensurePrivateFolder(folder))
        return false;

    QByteArray temp = QFile::encodeName(folder) + "/.protection.key-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;

    bool written = false;
    {
        KeyBuffer key;
        randombytes_buf(key.bytes.data(), key.bytes.size());
        written = ::fchmod(fd, 0600) == 0 && writeFully(fd, key.bytes.data(), key.bytes.size())
                  && ::fsync(fd) == 0;
    }
    written = (::close(fd) == 0) && written;
    const bool linked = written && (::link(temp.constData(), path.constData()) == 0 || errno == EEXIST);
    ::unlink(temp.constData());
    return linked;
}

bool obtainKey(const QString& folder, const QByteArray& path, Key& key, bool create)
{
    switch (readKey(path, key)) {
    case KeyRead::Ok:
        return true;
    case KeyRead::Refused:
        return false;
    case KeyRead::Missing:
        break;
    }
    return create && createKey(folder, path) && readKey(path, key) == KeyRead::Ok;
}

}  // namespace

DataProtection::DataProtection(QString keyFolder)
    : folder_(std::move(keyFolder))
{
}

DataProtection DataProtection::forCurrentUser()
{
    return DataProtection(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString DataProtection::keyFilePath() const
{
    return QDir(folder_).filePath(QString::fromLatin1(kKeyFileName));
}

std::optional<QByteArray> DataProtection::protect(QByteArrayView plain) const
{
    if (!sodiumReady() || folder_.isEmpty())
        return std::nullopt;

    KeyBuffer key;
    if (!obtainKey(folder_, QFile::encodeName(keyFilePath()), key.bytes, true))
        return std::nullopt;

    QByteArray sealed(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(),
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<unsigned long long>(plain.size()), nonce, key.bytes.data());
    return sealed;
}

std::optional<QByteArray> DataProtection::unprotect(QByteArrayView sealed) const
{
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!sodiumReady() || folder_.isEmpty() || sealed.size() < overhead)
        return std::nullopt;

    KeyBuffer key;
    if (!obtainKey(folder_, QFile::encodeName(keyFilePath()), key.bytes, false))
        return std::nullopt;

    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    QByteArray plain(sealed.size() - overhead, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(sealed.size()) - crypto_secretbox_NONCEBYTES,
                                   nonce, key.bytes.data())
        != 0)
        return std::nullopt;
    return plain;
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

}  // namespace sirol
