#include "base/users/PasswordHash.h"

#include <QRandomGenerator>
#include <QStringList>

#include <openssl/evp.h>

namespace base {

namespace {

const QString Method = QStringLiteral("pbkdf2-sha256");
/// Cost of a new hash, and of one re-stored at a login when it was made with fewer rounds
/// (earlier versions used 120 000): every guess at a copied registry costs these rounds, a
/// login costs them once.
constexpr int Iterations = 600000;
constexpr int MaxIterations = 10000000; ///< a stored cost above this is taken as damage, not as a hash
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;

struct ParsedHash
{
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

bool parse(const QString &stored, ParsedHash *out)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != Method)
        return false;
    bool ok = false;
    out->iterations = parts.at(1).toInt(&ok);
    if (!ok || out->iterations < 1 || out->iterations > MaxIterations)
        return false;
    const auto decode = [](const QString &text, QByteArray *bytes) {
        auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        *bytes = result.decoded;
        return result.decodingStatus == QByteArray::Base64DecodingStatus::Ok && !bytes->isEmpty();
    };
    return decode(parts.at(2), &out->salt) && decode(parts.at(3), &out->hash) && out->hash.size() == HashBytes;
}

} // namespace

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    // The crypto library's PBKDF2: the same bytes as any other, at a fraction of the cost of
    // an HMAC made anew each round.
    QByteArray key(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), length, reinterpret_cast<unsigned char *>(key.data())) != 1)
        return {}; // never equal to a stored hash, never stored
    return key;
}

QString hashPassword(const QString &password)
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), SaltBytes / 4);
    const QByteArray hash = pbkdf2Sha256(password.toUtf8(), salt, Iterations, HashBytes);
    return QStringList{Method, QString::number(Iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(hash.toBase64())}.join(QLatin1Char('$'));
}

bool isPasswordHash(const QString &stored)
{
    ParsedHash parsed;
    return parse(stored, &parsed);
}

bool isOutdatedPasswordHash(const QString &stored)
{
    ParsedHash parsed;
    return parse(stored, &parsed) && parsed.iterations < Iterations;
}

bool verifyPasswordHash(const QString &stored, const QString &password)
{
    ParsedHash parsed;
    if (!parse(stored, &parsed))
        return false;
    return constantTimeEquals(pbkdf2Sha256(password.toUtf8(), parsed.salt, parsed.iterations, HashBytes), parsed.hash);
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false; // lengths are no secret: every stored form has a fixed or visible length
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace base
