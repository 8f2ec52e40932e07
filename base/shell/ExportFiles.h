// What the file targets of the export share: a new table file is written under a name of
// its own beside the target and only then given the target's name, so a failure leaves no
// half-written table behind and never touches a file already there; field names cut to what
// a format allows and kept apart.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

namespace base {

/// A name in the folder of `target`, ending in `suffix` (".dbf"), that nobody uses; the file
/// of that name goes when this does, unless it was published.
class TempSibling
{
public:
    TempSibling(const QString &target, const QString &suffix);
    /// Empty when no name could be reserved in the folder (errorString()).
    QString path() const { return m_path; }
    QString errorString() const { return m_file->errorString(); }
    /// Gives the written file the target's name; false when the target is there now or the
    /// rename failed (`error` says which).
    bool publish(QString *error);

private:
    std::unique_ptr<QTemporaryFile> m_file;
    QString m_target, m_path;
};

/// Field names of at most `maxLength` characters of A-Z, a-z, 0-9 and '_' (others become
/// '_'), starting with a letter, all different without regard to case: a name cut to fit
/// that meets an earlier one ends in a number ("PSENSITI_1").
QStringList fieldNames(const QStringList &names, int maxLength, bool upperCase);

} // namespace base
