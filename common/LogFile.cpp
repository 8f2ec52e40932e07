#include "common/LogFile.h"

#include <QFile>
#include <cstdio>
#include <utility>

LogFile::LogFile(QString path, LogLimits limits) : m_path(std::move(path)), m_limits(limits) {}

QString LogFile::olderPath(int n) const
{
    return m_path + QLatin1Char('.') + QString::number(n);
}

void LogFile::add(const QByteArray &line)
{
    m_pending += line;
    if (++m_pendingLines >= m_limits.batchLines)
        flush();
}

void LogFile::flush()
{
    if (m_pending.isEmpty())
        return;
    const QByteArray lines = std::exchange(m_pending, {});
    m_pendingLines = 0;
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(lines) != lines.size()) {
        if (m_problem.isEmpty()) {
            m_problem = file.errorString();
            // Not through Qt's messages: the log's own handler would take the line back here.
            std::fprintf(stderr, "%s\n",
                         qUtf8Printable(QStringLiteral("Журнал %1 не записывается: %2").arg(m_path, m_problem)));
        }
        return;
    }
    const qint64 size = file.size();
    file.close();
    if (size >= m_limits.maxBytes)
        rotate();
}

void LogFile::rotate()
{
    // Renames may fail (a viewer holding the file on some systems): the log then goes on
    // growing in the current file and the next batch tries again.
    QFile::remove(olderPath(m_limits.keptFiles));
    for (int n = m_limits.keptFiles - 1; n >= 1; --n)
        QFile::rename(olderPath(n), olderPath(n + 1));
    if (m_limits.keptFiles > 0)
        QFile::rename(m_path, olderPath(1));
    else
        QFile::remove(m_path);
}
