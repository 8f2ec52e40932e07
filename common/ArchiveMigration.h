// Moving a bench's archive file to the lab's server: its meter types, tests with their points,
// the register data of the types, and every run with its meters, results and record of
// exports, in one transaction on the server. Keys are the server's own (a run of the file
// keeps its meters and results, under new numbers); a type or a test the server already has
// (same type and designation; same test, points and all) is used instead of a copy. A file
// once moved is recognised by its content and not moved again.
#pragma once

#include "common/ServerAddress.h"

#include <QString>

namespace ArchiveMigration {

struct Result
{
    int types = 0, tests = 0;           ///< added to the server (the others were there)
    int runs = 0, meters = 0, results = 0;
    QString error;                      ///< empty on success; else nothing was changed

    /// "Перенесено: прогонов 12, счетчиков 1200, результатов 36000; новых типов 1, тестов 0".
    QString text() const;
};

/// Copies the archive file `file` (opened and checked as the programs open it, never
/// changed) into the database at `server`.
Result migrate(const QString &file, const ServerAddress &server);

} // namespace ArchiveMigration
