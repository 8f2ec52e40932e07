// Texts of the tables exported for DOS-era programs (dBASE, Paradox): the Russian DOS code
// page 866, one byte a character, so a field's width is the length of the value's 866 form.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace base::dos {

/// The code page the exported tables are written in, as its number.
inline constexpr int CodePage = 866;

/// `text` in code page 866. The typographic characters the code page lacks, common in
/// makers' names and descriptions (« » „ “ ” ‘ ’ — – … and the like), are written as their
/// nearest form (" ' - ...), and `replaced` is then set; nothing when a character has no
/// form at all (`unmapped` then holds the first such character).
std::optional<QByteArray> encode(const QString &text, QString *unmapped = nullptr, bool *replaced = nullptr);

/// The length of `text`'s 866 form: a "…" takes three places there.
int width(const QString &text);

/// The text of 866 bytes.
QString decode(const QByteArray &bytes);

} // namespace base::dos
