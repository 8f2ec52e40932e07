#include "common/ServiceLog.h"

#include "common/LogCategories.h"
#include "common/Scheduler.h"

#include <QDir>
#include <atomic>
#include <cstdio>

namespace {

std::atomic<ServiceLog *> installed{nullptr};
// A line being taken on this thread: a message raised meanwhile (by the file, say) goes only
// to the handler before, never into a second lock of the same log.
thread_local bool taking = false;

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "info";
}

bool isOurs(const char *category)
{
    return category && qstrncmp(category, "tk710.", 6) == 0;
}

} // namespace

ServiceLog::ServiceLog(Scheduler &scheduler, const QString &program, const QDateTime &started, LogLimits limits)
    : m_scheduler(scheduler), m_started(started), m_startedMs(scheduler.nowMs()), m_program(program),
      m_file(QDir::current().filePath(program + QStringLiteral(".log")), limits),
      m_timer(scheduler.createTimer(this))
{
    m_timer->setInterval(limits.flushMs);
    connect(m_timer, &SchedulerTimer::timeout, this, &ServiceLog::flush);
    m_timer->start();
    m_outer = installed.exchange(this);
    m_previous = qInstallMessageHandler(&ServiceLog::handle);
    setServiceLogOpen(true);
    qCInfo(logSession).noquote() << QStringLiteral("Запуск %1 %2").arg(m_program, version());
}

ServiceLog::~ServiceLog()
{
    qCInfo(logSession).noquote() << QStringLiteral("Завершение %1").arg(m_program);
    if (installed.load() == this) {
        qInstallMessageHandler(m_previous);
        installed.store(m_outer);
    } else {
        // A log made after this one lives on (both programs in one test process): it takes
        // over what this one passed messages on to.
        for (ServiceLog *log = installed.load(); log; log = log->m_outer)
            if (log->m_outer == this) {
                log->m_outer = m_outer;
                log->m_previous = m_previous;
                break;
            }
    }
    setServiceLogOpen(installed.load() != nullptr);
    flush();
}

ServiceLog *ServiceLog::active()
{
    return installed.load();
}

QString ServiceLog::version()
{
    return QStringLiteral(TK710_VERSION);
}

QString ServiceLog::problem() const
{
    QMutexLocker lock(&m_mutex);
    return m_file.problem();
}

void ServiceLog::flush()
{
    QMutexLocker lock(&m_mutex);
    m_file.flush();
}

QByteArray ServiceLog::line(const QDateTime &when, QtMsgType type, const char *category, const QString &text)
{
    QByteArray line = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    line += ' ';
    line += levelName(type);
    line += ' ';
    line += category ? category : "default";
    line += ": ";
    // One message, one line: a message of several lines keeps its later ones indented.
    QString body = text;
    body.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
    line += body.toUtf8();
    line += '\n';
    return line;
}

void ServiceLog::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    ServiceLog *log = installed.load();
    const bool ours = isOurs(context.category);
    if (log && !taking && (ours || (type != QtDebugMsg && type != QtInfoMsg))) {
        taking = true;
        log->take(type, context.category, text);
        taking = false;
    }
    if (ours && log)
        return;
    // Qt's own messages go where they went before the first log was there.
    while (log && log->m_previous == &ServiceLog::handle)
        log = log->m_outer;
    if (log && log->m_previous)
        log->m_previous(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, text)));
}

void ServiceLog::take(QtMsgType type, const char *category, const QString &text)
{
    const QDateTime when = m_started.addMSecs(m_scheduler.nowMs() - m_startedMs);
    QMutexLocker lock(&m_mutex);
    m_file.add(line(when, type, category, text));
    // A warning may come just before the program goes down: it is not kept waiting.
    if (type != QtDebugMsg && type != QtInfoMsg)
        m_file.flush();
}
