#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace sirol {

// Per-user data protection: authenticated encryption (XSalsa20-Poly1305)
// under a 32-byte key that only the current user can read. The key file is
// made on the first protect() in the key folder (folder 0700, file 0600); a
// key file of the wrong size, not a regular file, not the user's own or open
// to others is refused, and then nothing is protected or opened.
class DataProtection {
public:
    explicit DataProtection(QString keyFolder);
    // The user's configuration folder (QStandardPaths::AppConfigLocation).
    static DataProtection forCurrentUser();

    // nonce ‖ ciphertext; empty optional when no key can be had.
    std::optional<QByteArray> protect(QByteArrayView plain) const;
    // The plain bytes; empty optional for anything that does not open under
    // this user's key (other key, tampered, truncated, no key).
    std::optional<QByteArray> unprotect(QByteArrayView sealed) const;

    const QString& keyFolder() const { return folder_; }
    QString keyFilePath() const;

private:
    QString folder_;
};

// Overwrites a buffer that held a secret. The array must not share its data.
void wipe(QByteArray& bytes);

}  // namespace sirol
