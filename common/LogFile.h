// The file under the service log: lines gathered in memory and appended in batches (one open
// of the file a batch, never one a line), and the file renamed to ".1" when it has grown past
// its cap, the older ones moving on to ".2", ".3" and the oldest dropped.
#pragma once

#include <QByteArray>
#include <QString>

struct LogLimits
{
    qint64 maxBytes = 1024 * 1024; ///< past this size the file is renamed to ".1"
    int keptFiles = 3;             ///< ".1" … ".N" kept beside the current file
    int batchLines = 64;           ///< lines gathered before they are written without waiting
    int flushMs = 2000;            ///< the longest a gathered line waits for the file
};

class LogFile
{
public:
    LogFile(QString path, LogLimits limits);

    /// Keeps a line (with its line end) for the next write; writes when the batch is full.
    void add(const QByteArray &line);
    /// Appends what was gathered. A file that cannot be written loses those lines and the
    /// program goes on; the first such failure is told on stderr, the later ones not.
    void flush();

    QString path() const { return m_path; }
    /// The first reason the file could not be written; empty while it could.
    QString problem() const { return m_problem; }
    /// ".1", ".2"… of the file: the older parts of the log, newest first.
    QString olderPath(int n) const;

private:
    void rotate();

    QString m_path;
    LogLimits m_limits;
    QByteArray m_pending;
    int m_pendingLines = 0;
    QString m_problem;
};
