// The register's rules for one text field, shared by the lab's and the types' checks and by
// the writer: lengths counted in characters, the cipher's letters.
#pragma once

#include <QString>

namespace arshin::fields {

/// "Шифр знака поверки: …" style sentence when `text` is longer than `max` characters or,
/// with `required`, empty (blank counts as empty); empty text when good.
QString lengthProblem(const QString &caption, const QString &text, int max, bool required);

/// 1 to 3 capital Cyrillic letters (А..Я and Ё).
bool isSignCipher(const QString &text);

} // namespace arshin::fields
