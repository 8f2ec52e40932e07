// What the user tests share: a temporary registry with the user store, the login form, the
// user form and scripted prompts, and a stored password made outside this program.
#pragma once

#include "base/users/TFPass.h"
#include "base/users/TFUsers.h"
#include "base/users/UserStore.h"
#include "common/RegistryIni.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/ScriptedPrompts.h"

#include <QFile>
#include <QTest>

namespace usertests {

/// PBKDF2-HMAC-SHA256 of "секрет" (UTF-8), salt "0123456789abcdef", 100 000 rounds, made by
/// an independent implementation, so a stored hash from elsewhere is checked too.
inline const QString SecretHash =
    QStringLiteral("pbkdf2-sha256$100000$MDEyMzQ1Njc4OWFiY2RlZg==$ZSgiZLEX5DTl1csLOX3CHZB5ZXMsztnxFB+sbPx6nRY=");
inline const QString Secret = QStringLiteral("секрет");

struct Users
{
    fixtures::TempRegistry temp;
    RegistryIni &registry = temp.registry();
    base::UserStore store{registry};
    ScriptedPrompts prompts;
    base::TFPass pass{store};
    base::TFUsers form{store, pass, prompts};

    /// Stores a user's password text as it is (no hashing), as an earlier version or another
    /// tool may have left it.
    void put(const QString &name, const QString &stored) { QVERIFY(registry.writeString(base::SecurityKey, name, stored)); }
    QString stored(const QString &name) const { return registry.readString(base::SecurityKey, name, QStringLiteral("<missing>")); }
    QList<QPair<QString, QString>> values() const { return registry.readSectionValues(base::SecurityKey); }
    QByteArray fileBytes() const { return fixtures::fileBytes(temp.path()); }
    /// From now on every write fails (the file stays as it is).
    void makeReadOnly() { QVERIFY(QFile::setPermissions(temp.path(), QFileDevice::ReadOwner | QFileDevice::ReadUser)); }
};

} // namespace usertests
