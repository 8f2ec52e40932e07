#include "base/users/UserStore.h"

#include "base/users/PasswordHash.h"
#include "common/RegistryIni.h"

#include <QList>
#include <QPair>

namespace base {

namespace {

// Code page 1251 above 0x7F: the Cyrillic alphabet at 0xC0..0xFF, these characters below it.
constexpr char16_t Cp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFF, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// The byte of one character in code page 1251; what the page lacks becomes '?', as the
// system's conversion makes it.
unsigned cp1251Byte(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u;
    if (u >= 0x0410 && u <= 0x044F)
        return 0xC0 + (u - 0x0410);
    for (unsigned i = 0; i < 64; ++i)
        if (Cp1251High[i] == u)
            return 0x80 + i;
    return '?';
}

QString asciiUpper(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

bool isScrambled(const QString &stored)
{
    if (stored.isEmpty())
        return false;
    for (const QChar c : stored)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Whether `stored` is the stored text of `password`, in whichever form it was kept.
bool passwordMatches(const QString &user, const QString &stored, const QString &password)
{
    if (stored.isEmpty())
        return password.isEmpty();
    if (isScrambled(stored))
        return constantTimeEquals(ScramblePassword(user, password).toLatin1(), stored.toLatin1());
    // An empty password is stored as empty data, never hashed: no need to spend the rounds
    // (the login form asks this of the default user each time it is shown).
    return !password.isEmpty() && verifyPasswordHash(stored, password);
}

// What a new password is stored as: never in clear, never in the reversible old form.
QString storedForm(const QString &password)
{
    return password.isEmpty() ? QString() : hashPassword(password);
}

} // namespace

QString ScramblePassword(const QString &userName, const QString &password)
{
    unsigned sum = 0;
    for (const QChar c : userName)
        sum += cp1251Byte(c);
    const unsigned key = sum % 256;
    QString out;
    for (const QChar c : password)
        out += QString::number(cp1251Byte(c) ^ key);
    return out;
}

UserStore::UserStore(RegistryIni &registry) : m_registry(registry) {}

bool UserStore::ensureDefaultUser()
{
    // Nothing is stored in a settings file that could not be read (the start named it).
    if (!names().isEmpty() || !m_registry.problem().isEmpty())
        return true;
    return write(DefaultUserName, QString());
}

QStringList UserStore::names() const
{
    return m_registry.readSection(SecurityKey);
}

bool UserStore::matchesStored(const QString &user, const QString &password) const
{
    for (const auto &[name, stored] : m_registry.readSectionValues(SecurityKey))
        if (name == user && passwordMatches(user, stored, password))
            return true;
    return false;
}

bool UserStore::CheckLogin(const QString &user, const QString &password)
{
    if (user == AdminName && password == AdminPassword) {
        m_isAdmin = true;
        return true;
    }
    for (const auto &[name, stored] : m_registry.readSectionValues(SecurityKey)) {
        if (name != user || !passwordMatches(user, stored, password))
            continue;
        // The old form gives the password away, and a hash of fewer rounds than new ones get
        // is cheaper to guess; the next login is the first chance to hash the password anew.
        // A store that cannot be written keeps what it holds and tries again next time.
        if (isScrambled(stored) || isOutdatedPasswordHash(stored))
            write(name, storedForm(password));
        return true;
    }
    return false;
}

bool UserStore::exists(const QString &name) const
{
    const QString upper = asciiUpper(name);
    for (const QString &stored : names())
        if (asciiUpper(stored) == upper)
            return true;
    return m_registry.valueExists(SecurityKey, name);
}

bool UserStore::add(const QString &name, const QString &password)
{
    if (exists(name)) {
        m_lastError = QStringLiteral("Пользователь с таким именем уже существует!");
        return false;
    }
    return write(name, storedForm(password));
}

bool UserStore::remove(const QString &name)
{
    if (m_registry.deleteKey(SecurityKey, name))
        return true;
    m_lastError = m_registry.lastError();
    return false;
}

bool UserStore::write(const QString &name, const QString &stored)
{
    if (m_registry.writeString(SecurityKey, name, stored))
        return true;
    m_lastError = m_registry.lastError();
    return false;
}

} // namespace base
