// Texts of the tables exported for DOS-era programs (dBASE, Paradox): the Russian DOS code
// page 866, one byte a character, so a field's width in characters is its width in bytes.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace base::dos {

/// The code page the exported tables are written in, as its number.
inline constexpr int CodePage = 866;

/// `text` in code page 866; nothing when a character has no place in it (`unmapped` then
/// holds the first such character).
std::optional<QByteArray> encode(const QString &text, QString *unmapped = nullptr);

/// The text of 866 bytes.
QString decode(const QByteArray &bytes);

} // namespace base::dos
