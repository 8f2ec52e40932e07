// The import files of the state register: UTF-8 XML in the format's namespace, one `result`
// a meter, at most 5000 results a file (the register refuses larger ones).
#pragma once

#include "arshin/ImportResult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace arshin {

inline const QString ImportNamespace = QStringLiteral("urn://fgis-arshin.gost.ru/module-verifications/import/2020-06-19");
inline constexpr int ResultsPerFile = 5000;

/// One whole file of `results` (any number; the caller splits).
QByteArray importDocument(const QList<ImportResult> &results);

/// The names of the files for `count` results: "BASE.xml" when one file holds them all,
/// else "BASE_part_1.xml", "BASE_part_2.xml", …; none for none.
QStringList importFileNames(const QString &base, qsizetype count);

} // namespace arshin
