#pragma once

#include <optional>

#include <QString>

#include "platform/protect.h"

namespace sirol {

// A keyless, reversible text scrambler: it only keeps a saved password from
// being readable at a glance; the per-user protection around it is what
// protects it. The text is taken as UTF-8 bytes (two base-250 symbols hold
// 62,500 values, fewer than the 65,536 UTF-16 code units, so code units
// cannot be written directly); each byte plus a fixed offset becomes two
// symbols of a 250-symbol table, high digit first, with a CR LF after every
// 20th byte. Unpaired surrogates are carried as three-byte sequences, so
// every QString comes back unchanged.
namespace MencHex {

QString scramble(const QString& text);
// Never fails: pairs that do not decode, and bytes that form no character,
// are dropped.
QString unscramble(const QString& scrambled);

}  // namespace MencHex

// The saved-password form of the settings and the history file: Base64 of
// the protected UTF-8 bytes of the scrambled password, one line with no ";",
// CR or LF. The password keeps its case. The empty password is stored as the
// empty text, and so is any password when protection is not available (no
// password is ever stored unprotected).
QString encode_saved_password(const QString& password, const DataProtection& protection);
QString encode_saved_password(const QString& password);

// The saved password back; an empty optional when there is none: the empty
// text, not Base64, another user's or another key's value, tampered text.
std::optional<QString> decode_saved_password(const QString& stored, const DataProtection& protection);
std::optional<QString> decode_saved_password(const QString& stored);

}  // namespace sirol
