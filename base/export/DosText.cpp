#include "base/export/DosText.h"

#include <QHash>

namespace base::dos {

namespace {

// The upper half of code page 866: the Cyrillic letters, the box drawing characters between
// them, then Ё ё Є є Ї ї Ў ў and a few signs.
constexpr char16_t Upper[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

const QHash<char16_t, char> &byteOf()
{
    static const QHash<char16_t, char> map = [] {
        QHash<char16_t, char> m;
        for (int i = 0; i < 128; ++i)
            m.insert(Upper[i], static_cast<char>(0x80 + i));
        return m;
    }();
    return map;
}

// The nearest 866 form of the typographic signs an editor or a copied maker's name brings
// along. Only signs whose near form reads the same are here: a sign with a meaning of its
// own (±, ≤, €, a Chinese character) has none, and the export is refused with its name
// rather than writing a '?' that no one would notice had lost something.
struct NearForm
{
    char16_t c;
    const char16_t *form;
};
constexpr NearForm NearForms[] = {
    // quotation marks
    {0x00AB, u"\""}, {0x00BB, u"\""}, {0x201C, u"\""}, {0x201D, u"\""}, {0x201E, u"\""}, {0x201F, u"\""},
    {0x2033, u"\""}, {0x2018, u"'"}, {0x2019, u"'"}, {0x201A, u"'"}, {0x201B, u"'"}, {0x2032, u"'"},
    {0x2039, u"'"}, {0x203A, u"'"},
    // hyphens and dashes, the minus sign
    {0x2010, u"-"}, {0x2011, u"-"}, {0x2012, u"-"}, {0x2013, u"-"}, {0x2014, u"-"}, {0x2015, u"-"},
    {0x2212, u"-"},
    // the ellipsis, the bullet, the multiplication sign (3×230 В)
    {0x2026, u"..."}, {0x2022, u"\u2219"}, {0x00D7, u"x"},
    // spaces of other widths; the signs that only steer line breaks are left out
    {0x2002, u" "}, {0x2003, u" "}, {0x2004, u" "}, {0x2005, u" "}, {0x2006, u" "}, {0x2007, u" "},
    {0x2008, u" "}, {0x2009, u" "}, {0x200A, u" "}, {0x202F, u" "}, {0x00AD, u""}, {0x200B, u""},
    {0x200C, u""}, {0x200D, u""}, {0x2060, u""}, {0xFEFF, u""},
    // marks in makers' names
    {0x00A9, u"(c)"}, {0x00AE, u"(R)"}, {0x2122, u"(TM)"},
    // the Ukrainian and Belarusian І і, which 866 lacks, as the Latin letters they look like
    {0x0406, u"I"}, {0x0456, u"i"},
};

const QHash<char16_t, QStringView> &nearForm()
{
    static const QHash<char16_t, QStringView> map = [] {
        QHash<char16_t, QStringView> m;
        for (const NearForm &f : NearForms)
            m.insert(f.c, QStringView(f.form));
        return m;
    }();
    return map;
}

/// Appends the 866 byte of `c`; false when it has none.
bool append(QByteArray &bytes, char16_t c)
{
    if (c < 0x80) {
        bytes.append(static_cast<char>(c));
        return true;
    }
    const auto it = byteOf().constFind(c);
    if (it == byteOf().cend())
        return false;
    bytes.append(*it);
    return true;
}

} // namespace

std::optional<QByteArray> encode(const QString &text, QString *unmapped, bool *replaced)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (append(bytes, c))
            continue;
        const auto near = nearForm().constFind(c);
        if (near == nearForm().cend()) {
            if (unmapped) // a character outside the basic plane is shown whole
                *unmapped = text.mid(i, text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1);
            return std::nullopt;
        }
        for (const QChar f : *near)
            append(bytes, f.unicode());
        if (replaced)
            *replaced = true;
    }
    return bytes;
}

int width(const QString &text)
{
    int n = 0;
    for (const QChar c : text) {
        const auto near = c.unicode() < 0x80 ? nearForm().cend() : nearForm().constFind(c.unicode());
        n += near == nearForm().cend() ? 1 : int(near->size());
    }
    return n;
}

QString decode(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        text.append(QChar(u < 0x80 ? char16_t(u) : Upper[u - 0x80]));
    }
    return text;
}

} // namespace base::dos
