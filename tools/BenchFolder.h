// tk710-db setup-bench: the working folder of a new bench, ready to start: the database, the
// registry file, the templates and the help, and start scripts that open the programs there.
#pragma once

#include <QString>
#include <QStringList>

namespace BenchFolder {

struct Result
{
    QString error;      ///< empty when the folder was made
    QStringList made;   ///< what was put into the folder, one line each
};

/// Lays out `folder` (made when missing): TK710DB.db (with the demo types and tests when
/// `demo`), registry.ini (with `demo`: the built-in bench simulator as the port and the first
/// demo type and test chosen), GReport.xlsx, Report.xlsx and help/ from where the programs
/// find them (common/DataFiles.h), start-tk710.sh and start-base.sh, and the desktop entries
/// for them. `programFolder` holds TK710 and BaseTK710 when they were installed beside this
/// tool; the scripts start them from there, else from PATH.
/// A folder that has a database already, or templates and help that are nowhere to be found,
/// is refused before anything is written.
Result setup(const QString &folder, bool demo, const QString &programFolder);

} // namespace BenchFolder
