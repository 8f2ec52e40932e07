/*
 * Checks one text field against the register's limits, either for a missing or too long value or
 * for a valid cipher of capital Cyrillic letters.
 */
#include "arshin/Fields.h"

namespace arshin::fields {

QString lengthProblem(const QString &caption, const QString &text, int max, bool required)
{
    // Blank text counts as missing, but the length check uses the untrimmed text, so spaces count
    // toward max.
    if (required && text.trimmed().isEmpty())
        return QStringLiteral("%1: не заполнено").arg(caption);
    if (text.size() > max)
        return QStringLiteral("%1: не более %2 символов (сейчас %3)").arg(caption).arg(max).arg(text.size());
    return {};
}

bool isSignCipher(const QString &text)
{
    if (text.isEmpty() || text.size() > 3)
        return false;
    for (const QChar c : text)
        if (!((c >= QChar(0x0410) && c <= QChar(0x042F)) || c == QChar(0x0401)))
            return false;
    return true;
}

} // namespace arshin::fields
