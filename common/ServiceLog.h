// The service log of both programs: one Qt message handler, installed while the log lives,
// that writes the lines of the "tk710.*" categories (LogCategories.h) to the program's log
// file in the working folder as "yyyy-MM-dd HH:mm:ss.zzz <level> <category>: <text>", UTF-8.
//
// Everything else goes on to the handler that was there before, so Qt's own warnings reach
// stderr (and the tests' message checks) as they always did; its warnings also go to the log.
// Lines are gathered and written on the scheduler's timer, after a batch of lines, or at once
// for a warning, so a fault on the line costs the run no file access of its own.
#pragma once

#include "common/LogFile.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>

class Scheduler;
class SchedulerTimer;

class ServiceLog : public QObject
{
public:
    /// Installs the handler; `program` names the file (`program`.log in the working folder)
    /// and the first line. `started` is the wall-clock moment the scheduler's time 0 stands
    /// for: the lines' times are counted from it by the scheduler.
    ServiceLog(Scheduler &scheduler, const QString &program, const QDateTime &started, LogLimits limits = {});
    /// The last line, everything written, the handler before it put back.
    ~ServiceLog() override;
    ServiceLog(const ServiceLog &) = delete;
    ServiceLog &operator=(const ServiceLog &) = delete;

    /// Writes what was gathered (the viewer asks before it reads the file).
    void flush();
    QString path() const { return m_file.path(); }
    QString problem() const;

    /// The log installed last and still living, or nullptr.
    static ServiceLog *active();
    /// The program's version as the build names it ("2.51").
    static QString version();
    /// One line of the log, line end included.
    static QByteArray line(const QDateTime &when, QtMsgType type, const char *category, const QString &text);

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);
    void take(QtMsgType type, const char *category, const QString &text);

    Scheduler &m_scheduler;
    QDateTime m_started;
    qint64 m_startedMs;
    QString m_program;
    mutable QMutex m_mutex; ///< Qt may report from its own threads
    LogFile m_file;
    SchedulerTimer *m_timer;
    QtMessageHandler m_previous = nullptr;
    ServiceLog *m_outer = nullptr;
};
