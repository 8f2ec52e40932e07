// What the register needs of a meter type and TTip does not keep: its number in the state
// register of measuring instruments, the verification interval and the modification text. A
// table of its own keyed by the type (TTipArshin), so the tables both programs have always
// used stay as they are; it and the record of exports (TArshinExport) are made by the init
// command and added to an older database file the first time they are used.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace arshin {

struct TypeRegister
{
    QString registerNumber; ///< "52425-13", at most 32 characters; empty: not in the register yet
    int intervalYears = 0;  ///< 1..50; 0: not set
    QString modification;   ///< at most 128 characters; empty: the type and its designation

    /// One sentence a field the register would refuse, naming it ("Номер в госреестре: не
    /// более 32 символов"); empty when all are good. Empty fields are allowed here: a type
    /// without a number is kept, its meters are skipped by the export and said so.
    QStringList problems() const;

    bool operator==(const TypeRegister &) const = default;
};

namespace typeRegister {

/// Makes the register's tables where the file has none yet (nothing else is touched).
/// Empty on success, else the engine's message in Russian.
QString ensureTables(QSqlDatabase &db);

/// The data kept for the type TTip.PIndex `tip`: all empty when nothing is kept. Nullopt with
/// `error` when the database cannot tell.
std::optional<TypeRegister> read(const QSqlDatabase &db, qint64 tip, QString *error);

/// Keeps `data` for the type `tip` (replacing what was kept; all empty removes the row).
/// Makes the tables first when missing. Empty on success, else the message to show; nothing
/// is changed then.
QString write(QSqlDatabase &db, qint64 tip, const TypeRegister &data);

} // namespace typeRegister

} // namespace arshin
