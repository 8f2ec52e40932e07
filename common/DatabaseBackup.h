// A copy of the archive that holds every saved run, and a check of a database file. The
// database runs in WAL mode, so the latest runs may still sit beside the file: copying the
// file alone can miss them. The backup goes through the engine's online backup, which reads a
// consistent state while both programs keep working.
#pragma once

#include <QString>
#include <QStringList>

namespace DatabaseBackup {

/// Copies the database `source` into the new file `destination`. Empty on success, else a
/// message in Russian with the engine's words after it. An existing `destination` is never
/// replaced; a copy that failed leaves no file behind.
QString backup(const QString &source, const QString &destination);

/// Checks the file's structure, its tables and columns against the schema (each mismatch
/// named) and the links between its tables. `problems` gets one line a
/// problem found; empty and true when the file is sound. False (with `problems` saying why)
/// when the file cannot be read as a database at all.
bool check(const QString &file, QStringList *problems);

} // namespace DatabaseBackup
