#include "base/users/PasswordHash.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <iterator>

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
constexpr int BlockBytes = 64;  ///< SHA-256 block
constexpr int DigestBytes = 32; ///< SHA-256 digest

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

// Every round after the first is the HMAC of 32 bytes: one block of SHA-256 after each of the
// two keyed pads. Qt's HMAC hashes the pads anew for every message, twice the work; here the
// state after each pad is computed once, and a round costs two block compressions (a login at
// 600 000 rounds takes a third of the time it took through Qt's HMAC).
// The first round (salt and block index, any length) still goes through Qt's HMAC.
class RoundHmac
{
public:
    explicit RoundHmac(const QByteArray &password)
    {
        QByteArray key = password.size() > BlockBytes ? QCryptographicHash::hash(password, QCryptographicHash::Sha256)
                                                       : password;
        key.resize(BlockBytes, '\0');
        unsigned char pad[BlockBytes];
        for (int i = 0; i < BlockBytes; ++i)
            pad[i] = static_cast<unsigned char>(key.at(i) ^ 0x36);
        std::copy(std::begin(Initial), std::end(Initial), m_inner);
        compress(m_inner, pad);
        for (int i = 0; i < BlockBytes; ++i)
            pad[i] = static_cast<unsigned char>(key.at(i) ^ 0x5c);
        std::copy(std::begin(Initial), std::end(Initial), m_outer);
        compress(m_outer, pad);
    }

    /// HMAC of the 32 bytes at `message`, written over them.
    void apply(unsigned char message[DigestBytes]) const
    {
        quint32 state[8];
        std::copy(std::begin(m_inner), std::end(m_inner), state);
        finish(state, message);
        std::copy(std::begin(m_outer), std::end(m_outer), state);
        finish(state, message);
    }

private:
    static constexpr quint32 Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

    // One block of 32 message bytes after a pad of one block: padding and the length (96
    // bytes, 768 bits) fill the rest of the block.
    static void finish(quint32 state[8], unsigned char digest[DigestBytes])
    {
        unsigned char block[BlockBytes] = {};
        std::copy(digest, digest + DigestBytes, block);
        block[DigestBytes] = 0x80;
        block[BlockBytes - 2] = 0x03; // 768 = 0x0300
        compress(state, block);
        for (int i = 0; i < 8; ++i)
            for (int b = 0; b < 4; ++b)
                digest[4 * i + b] = static_cast<unsigned char>(state[i] >> (24 - 8 * b));
    }

    static quint32 rotr(quint32 x, int n) { return (x >> n) | (x << (32 - n)); }

    // The SHA-256 compression function (FIPS 180-4, 6.2.2).
    static void compress(quint32 h[8], const unsigned char block[BlockBytes])
    {
        static constexpr quint32 K[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        quint32 w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = quint32(block[4 * i]) << 24 | quint32(block[4 * i + 1]) << 16 | quint32(block[4 * i + 2]) << 8 |
                   quint32(block[4 * i + 3]);
        for (int i = 16; i < 64; ++i) {
            const quint32 s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const quint32 s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        quint32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
        for (int i = 0; i < 64; ++i) {
            const quint32 t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
            const quint32 t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            k = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += k;
    }

    quint32 m_inner[8];
    quint32 m_outer[8];
};

} // namespace

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    const RoundHmac rounds(password);
    QByteArray key;
    for (quint32 block = 1; key.size() < length; ++block) {
        const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        mac.reset();
        mac.addData(salt);
        mac.addData(index, 4);
        const QByteArray first = mac.result();
        unsigned char u[DigestBytes];
        unsigned char t[DigestBytes];
        std::copy(first.cbegin(), first.cend(), u);
        std::copy(first.cbegin(), first.cend(), t);
        for (int i = 1; i < iterations; ++i) {
            rounds.apply(u);
            for (int j = 0; j < DigestBytes; ++j)
                t[j] ^= u[j];
        }
        key.append(reinterpret_cast<const char *>(t), DigestBytes);
    }
    key.truncate(length);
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
