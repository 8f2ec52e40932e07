// What the file targets of the export share: a new table file is written under a name of
// its own beside the target and only then given the target's name, so a failure leaves no
// half-written table behind and never touches a file already there; field names cut to what
// a format allows and kept apart.
#pragma once

#include <QString>
#include <QStringList>

#include "common/SafeFile.h"

namespace base {

/// A file beside `target` for a library that writes a table by name; it goes when this does,
/// unless it was published.
class TempSibling
{
public:
    explicit TempSibling(const QString &target);
    /// Empty when no file could be made in the folder (errorString()).
    QString path() const { return m_path; }
    QString errorString() const { return m_file.error(); }
    /// Gives the written file the target's name once it is on the disk and at least
    /// `expectedSize` bytes long; false when the target is there now or the file is short or
    /// cannot be synced or renamed (`error` says which, in words for the user).
    bool publish(QString *error, qint64 expectedSize = 0);

private:
    files::SafeFile m_file;
    QString m_path;
};

/// Field names of at most `maxLength` characters of A-Z, a-z, 0-9 and '_' (others become
/// '_'), starting with a letter, all different without regard to case: a name cut to fit
/// that meets an earlier one ends in a number ("PSENSITI_1").
QStringList fieldNames(const QStringList &names, int maxLength, bool upperCase);

} // namespace base
