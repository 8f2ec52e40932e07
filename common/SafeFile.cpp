#include "common/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace files {

QString reasonOf(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("Недостаточно места на диске");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("Нет прав на запись");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Папка не найдена");
    case EIO:
        return QStringLiteral("Ошибка ввода-вывода");
    default:
        return QStringLiteral("Ошибка записи (%1)").arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

namespace {

/// The disk holds what the file handle wrote once this succeeds; false with errno set.
bool syncHandle(int handle)
{
#ifdef Q_OS_WIN
    return ::_commit(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}

/// The new name of a renamed file is on the disk too. A folder that cannot be synced (some
/// file systems refuse) does not fail the write: the file itself is synced already.
void syncFolder(const QString &folder)
{
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

} // namespace

/// The temporary file, counting the bytes written and keeping the error number of the first
/// write that failed.
class SafeFile::Counting : public QFile
{
public:
    using QFile::QFile;
    qint64 written = 0;
    int failedWith = 0;

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        errno = 0;
        const qint64 done = QFile::writeData(data, length);
        if (done > 0)
            written += done;
        if (done != length && failedWith == 0)
            failedWith = errno != 0 ? errno : EIO;
        return done;
    }
};

SafeFile::SafeFile(QString target, Access access) : m_target(std::move(target)), m_access(access) {}

SafeFile::~SafeFile()
{
    cancel();
}

bool SafeFile::fail(const QString &reason)
{
    m_reason = reason;
    m_error = QStringLiteral("Файл %1 не записан: %2").arg(QDir::toNativeSeparators(m_target), reason);
    cancel();
    return false;
}

bool SafeFile::open()
{
    const QFileInfo info(m_target);
    if (info.isDir())
        return fail(QStringLiteral("это папка"));
    const QDir folder = info.absoluteDir();
    // Hidden, in the target's folder (a rename never crosses file systems), and unlike any
    // name another writer picks at the same moment.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The target's suffix stays last: some table libraries put their own on a name.
        const QString name = QStringLiteral(".%1.%2.%3")
                                 .arg(info.completeBaseName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                 .arg(info.suffix().isEmpty() ? QStringLiteral("tmp") : info.suffix());
        auto file = std::make_unique<Counting>(folder.filePath(name));
        errno = 0;
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            m_file = std::move(file);
            if (m_access == Access::OwnerOnly)
                m_file->setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            return true;
        }
        if (errno != EEXIST) {
            const int error = errno;
            if (error == 0 && file->error() == QFileDevice::PermissionsError)
                return fail(reasonOf(EACCES));
            return fail(error != 0 ? reasonOf(error) : file->errorString());
        }
    }
    return fail(reasonOf(EEXIST));
}

QIODevice &SafeFile::device()
{
    Q_ASSERT(m_file);
    return *m_file;
}

QString SafeFile::temporaryPath()
{
    if (!m_file)
        return {};
    m_file->close();
    return m_file->fileName();
}

bool SafeFile::commit(qint64 atLeast)
{
    return finish(atLeast, true);
}

bool SafeFile::commitNew(qint64 atLeast)
{
    return finish(atLeast, false);
}

bool SafeFile::finish(qint64 atLeast, bool replace)
{
    if (!m_file)
        return false; // open() failed and said why
    if (m_file->failedWith != 0)
        return fail(reasonOf(m_file->failedWith));
    // A file a library wrote by name is opened again for the sync.
    if (!m_file->isOpen() && !m_file->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return fail(m_file->errorString());
    errno = 0;
    if (!m_file->flush())
        return fail(reasonOf(errno != 0 ? errno : EIO));
    if (!syncHandle(m_file->handle()))
        return fail(reasonOf(errno));
    const qint64 onDisk = m_file->size();
    if (onDisk < std::max(m_file->written, atLeast))
        return fail(reasonOf(ENOSPC));
    m_file->close();

    const QFileInfo target(m_target);
    if (m_access == Access::Usual && target.exists())
        m_file->setPermissions(target.permissions());
    else if (m_access == Access::Usual)
        m_file->setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup |
                               QFile::ReadOther);
    if (!replace) {
        // Where the system can, the name is taken only when free, in one step.
        if (!QFile::rename(m_file->fileName(), m_target))
            return fail(target.exists() ? QStringLiteral("файл уже существует") : m_file->errorString());
    } else {
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(m_file->fileName().toStdU16String()),
                                std::filesystem::path(m_target.toStdU16String()), error);
        if (error)
            return fail(error.category() == std::generic_category() || error.category() == std::system_category()
                            ? reasonOf(error.value())
                            : QString::fromLocal8Bit(error.message()));
    }
    m_committed = true;
    m_file.reset();
    syncFolder(target.absolutePath());
    return true;
}

QString SafeFile::writeError() const
{
    if (!m_file || m_file->failedWith == 0)
        return {};
    return QStringLiteral("Файл %1 не записан: %2").arg(QDir::toNativeSeparators(m_target), reasonOf(m_file->failedWith));
}

void SafeFile::cancel()
{
    if (!m_file || m_committed)
        return;
    m_file->close();
    m_file->remove();
    m_file.reset();
}

QString writeWhole(const QString &target, const QByteArray &bytes, Access access)
{
    SafeFile file(target, access);
    if (!file.open())
        return file.error();
    file.device().write(bytes);
    return file.commit() ? QString() : file.error();
}

} // namespace files
