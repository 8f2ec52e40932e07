// Every file the programs write appears whole or not at all. The bytes go to a temporary file
// beside the target; every write, the final flush and the sync to the disk are checked and the
// size on disk compared with what was written; only then does the temporary take the target's
// name. A full disk, a size limit or missing rights leave the old target byte for byte and give
// a Russian reason ("Недостаточно места на диске") instead of a short file and a success.
#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace files {

/// The words for a failed file operation by the C library's error number: "Недостаточно
/// места на диске", "Нет прав на запись", … and the system's own words for anything else.
QString reasonOf(int errorNumber);

/// Who may read the file written.
enum class Access {
    Usual,     ///< as the target had it; a new file as the user's files are made
    OwnerOnly, ///< only its owner (a file with password hashes)
};

class SafeFile
{
public:
    explicit SafeFile(QString target, Access access = Access::Usual);
    /// A temporary file not committed goes.
    ~SafeFile();
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    /// Makes the temporary file beside the target; false with error() when it cannot.
    bool open();
    /// Where the bytes go (open() first). Unbuffered: a write that fails says so at once.
    QIODevice &device();
    /// For libraries that write a file by its name: the temporary file's path (open() first;
    /// the device is closed then, the library opens the file afresh).
    QString temporaryPath();

    /// Gives the written file the target's name. Fails (error(), the temporary removed, the
    /// target untouched) when a write failed, the flush or the sync fails, or the file on
    /// disk is shorter than what was written. `atLeast`: for files written by name, the size
    /// the writer says it wrote.
    bool commit(qint64 atLeast = 0);
    /// As commit(), but a target that exists by then is kept and the commit fails.
    bool commitNew(qint64 atLeast = 0);
    /// Drops what was written; the target stays as it was.
    void cancel();
    /// When a write has failed already: the error() it gives, else empty. For writers that
    /// stop on a failure and would otherwise report it vaguely.
    QString writeError() const;

    /// "Файл /path/name не записан: Недостаточно места на диске".
    QString error() const { return m_error; }
    /// Just the reason ("Недостаточно места на диске").
    QString reason() const { return m_reason; }

private:
    class Counting;
    bool finish(qint64 atLeast, bool replace);
    bool fail(const QString &reason);

    QString m_target;
    Access m_access;
    std::unique_ptr<Counting> m_file;
    QString m_error, m_reason;
    bool m_committed = false;
};

/// Writes `bytes` as the whole content of `target` through a SafeFile; empty on success, else
/// its error().
QString writeWhole(const QString &target, const QByteArray &bytes, Access access = Access::Usual);

} // namespace files
