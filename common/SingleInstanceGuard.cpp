#include "common/SingleInstanceGuard.h"

#include "common/Prompts.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdio>

SingleInstanceGuard::SingleInstanceGuard(const QString &guardName) : m_lock(lockFilePathFor(guardName))
{
    m_lock.setStaleLockTime(0); // held for the whole run: only a dead owner makes it stale
}

bool SingleInstanceGuard::tryAcquire()
{
    return m_lock.isLocked() || m_lock.tryLock(0);
}

QString SingleInstanceGuard::lockFilePathFor(const QString &guardName)
{
    QString safe = guardName;
    safe.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    // The user's own runtime folder: the same for every copy the user starts, whatever
    // temporary folder its environment names. Without one, the application data folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + safe + QStringLiteral(".lock");
}

bool enterSingleInstance(SingleInstanceGuard &guard, Prompts &prompts, const QString &caption)
{
    if (guard.tryAcquire())
        return true;
    std::fprintf(stderr, "%s\n", SecondCopyText.toLocal8Bit().constData());
    std::fflush(stderr);
    prompts.message(Prompts::Icon::Error, caption, SecondCopyText, /*topMost=*/true);
    return false;
}
