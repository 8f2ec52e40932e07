// Where the programs find the files they ship with: the report templates (GReport.xlsx,
// Report.xlsx) and the help folder. A bench's working folder comes first, so a lab can keep
// its own templates there; a folder without them falls back to the installed data folder.
#pragma once

#include <QString>
#include <QStringList>

namespace DataFiles {

/// The installed data folders, in order: `../share/tk710` beside the running program (the
/// package's layout wherever it was unpacked), then the data folder of the installation the
/// program was built for.
QStringList installedFolders();

/// The path of `name` (a file or a folder) in the first of `workingFolder`, then
/// `installedFolders`, that has it. When none has it, its path in `workingFolder`, so a
/// message about the missing file names the folder the operator works in.
QString locate(const QString &name, const QString &workingFolder, const QStringList &installedFolders);

/// `name` in the current working folder, else in the installed data folders.
QString locate(const QString &name);

} // namespace DataFiles
