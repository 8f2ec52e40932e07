// How the database program keeps passwords at rest: a salted, iterated hash in a text that
// names its own method and cost, so anyone who reads the registry learns no password and the
// cost can be raised later without breaking stored accounts.
//
//   pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>
#pragma once

#include <QByteArray>
#include <QString>

namespace base {

/// PBKDF2 with HMAC-SHA256 over the password bytes; `length` bytes of key.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length);

/// The stored text of `password`, with a fresh random salt.
QString hashPassword(const QString &password);

/// True when `stored` has the form hashPassword makes (it may still not match).
bool isPasswordHash(const QString &stored);

/// True when `stored` has that form with fewer rounds than a new hash gets: it is re-stored
/// at the user's next successful login.
bool isOutdatedPasswordHash(const QString &stored);

/// True when `stored` is a well-formed hash of `password`. The hashes are compared in constant
/// time; anything malformed (or with an absurd cost) never matches.
bool verifyPasswordHash(const QString &stored, const QString &password);

/// Equality whose time does not depend on where the first difference lies.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

} // namespace base
