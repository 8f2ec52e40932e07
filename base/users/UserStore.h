// The users of the database program. They live in the registry, one value per user under
// the key "SoftWare\TK710 v2.0\Security": the value name is the user name, the data is the
// stored password text. The built-in administrator is never stored; logging in with it lets
// the administrator delete other users without knowing their passwords.
//
// Stored password texts:
//   ""                    the account has an empty password;
//   "pbkdf2-sha256$..."   a salted, iterated hash (PasswordHash.h): every new password; one
//                         of fewer rounds than a new hash is re-stored at its next login;
//   decimal digits only   the scrambled form of earlier versions (ScramblePassword); still
//                         accepted, and replaced by a hash at its next successful login.
// Any other text never matches.
#pragma once

#include <QString>
#include <QStringList>

class RegistryIni;

namespace base {

inline const QString SecurityKey = QStringLiteral("SoftWare\\TK710 v2.0\\Security");
inline const QString DefaultUserName = QStringLiteral("User");
inline const QString AdminName = QStringLiteral("Администратор");
inline const QString AdminPassword = QStringLiteral("KR4Q_MXZ");

class UserStore
{
public:
    explicit UserStore(RegistryIni &registry);

    /// A key without users gets the account "User" with an empty password. False (and
    /// lastError) when it could not be written.
    bool ensureDefaultUser();
    /// User names in stored order.
    QStringList names() const;

    /// True for the built-in administrator (and then isAdmin is set for good) or a stored
    /// user whose name matches exactly and whose password matches. A match against the old
    /// scrambled form, or a hash of fewer rounds than new ones get, re-stores that password
    /// hashed anew.
    bool CheckLogin(const QString &user, const QString &password);
    /// CheckLogin's answer for a stored user, with no side effect at all (no flag, no store).
    bool matchesStored(const QString &user, const QString &password) const;
    bool isAdmin() const { return m_isAdmin; }

    /// True when `name` may not be added: it equals a stored name once both are upper-cased
    /// by the ASCII rule (only a-z change), or the registry would take it for a stored name
    /// (its names ignore letter case, Cyrillic included) and writing it would replace that
    /// user's password.
    bool exists(const QString &name) const;
    /// Stores a new user (hashed password; an empty password as empty data). False when the
    /// name exists or the registry cannot be written; nothing is changed then.
    bool add(const QString &name, const QString &password);
    /// Deletes a user. False (and lastError) when the registry cannot be written.
    bool remove(const QString &name);
    /// Why the last write failed.
    QString lastError() const { return m_lastError; }

private:
    bool write(const QString &name, const QString &stored);

    RegistryIni &m_registry;
    bool m_isAdmin = false;
    QString m_lastError;
};

/// The scrambled form earlier versions stored: each password byte (code page 1251) XORed with
/// the sum of the user name's bytes modulo 256, written as decimal numbers without separators.
/// It can be undone by anyone who reads it, so it is only ever compared with, never written.
QString ScramblePassword(const QString &userName, const QString &password);

} // namespace base
