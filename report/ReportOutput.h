// Where protocol workbooks go and what happens to them after they are made: a "Протоколы"
// folder in the working directory, a name that never overwrites an earlier protocol, and the
// desktop's own spreadsheet program to show them (which unattended benches turn off).
#pragma once

#include <QString>
#include <QStringList>

class RegistryIni;

namespace reports {

/// The registry value that keeps workbooks from being opened after they are made ("0").
inline const QString OpenAfterMakingValue = QStringLiteral("openProtocol");

/// What a group protocol that could not be made is told with, before the reason.
inline const QString GroupProtocolNotMade = QStringLiteral("Групповой протокол не создан: ");

/// The "Протоколы" folder of the working directory, made when missing; empty (with `error`
/// set) when it cannot be made.
QString protocolsFolder(QString *error);

/// `folder`/`stem`.xlsx, or `stem` (2).xlsx, (3)… when that name is taken. Characters a file
/// name cannot hold are replaced.
QString uniqueWorkbookPath(const QString &folder, const QString &stem);
/// `stem` + `extension` (".pdf") in `folder`, or "stem (2).pdf", "stem (3).pdf"… when taken.
QString uniquePath(const QString &folder, const QString &stem, const QString &extension);

/// Whether made workbooks are opened (the default) or only saved.
bool openAfterMaking(const RegistryIni &registry);

/// Opens the workbook with the desktop's default application; false when none took it.
bool openWorkbook(const QString &path);

/// Opens the workbooks just made, unless that is turned off. Empty when nothing is left to
/// say; else the message telling where the ones no program took are ("Протокол сохранен: "
/// and their paths, one a line), so the operator still finds them.
QString openMadeWorkbooks(const RegistryIni &registry, const QStringList &paths);

} // namespace reports
