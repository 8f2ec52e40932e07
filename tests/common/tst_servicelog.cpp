// The service log: lines of the program's categories in the file, in their format, written
// on the scheduler's timer, after a batch or at once for a warning; Qt's own messages still
// reaching the handler before; the file renamed past its cap; an unwritable file never in the
// way of the program.
#include "common/LogCategories.h"
#include "common/LogFile.h"
#include "common/LogViewer.h"
#include "common/ServiceLog.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/VirtualScheduler.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

QStringList passedOn; // what reached the handler installed before the log

void capture(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    passedOn << QString::fromLatin1(context.category) + QStringLiteral(": ") + text;
}

QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TstServiceLog : public QObject
{
    Q_OBJECT
private slots:
    void writesOnTimerBatchAndWarning();
    void rotatesPastTheCap();
    void unwritableLogIsToldOnceAndTheProgramGoesOn();
    void viewerShowsTheEndFromALineStart();
};

void TstServiceLog::writesOnTimerBatchAndWarning()
{
    fixtures::WorkDir dir(false);
    fixtures::UseWorkDir use(dir);
    VirtualScheduler scheduler;
    passedOn.clear();
    const QtMessageHandler testHandler = qInstallMessageHandler(capture);
    const QDateTime started(QDate(2024, 3, 5), QTime(8, 9, 10));
    const QString path = dir.filePath(QStringLiteral("T.log"));
    {
        ServiceLog log(scheduler, QStringLiteral("T"), started, LogLimits{1 << 20, 3, 3, 1000});
        QCOMPARE(log.path(), path);
        scheduler.advance(250);
        qCInfo(logLink) << "нет ответа от стенда 2";
        QVERIFY(linesOf(path).isEmpty()); // gathered, not written per line
        scheduler.advance(1000);          // the timer
        QCOMPARE(linesOf(path),
                 QStringList({QStringLiteral("2024-03-05 08:09:10.000 info tk710.session: Запуск T ") + ServiceLog::version(),
                              QStringLiteral("2024-03-05 08:09:10.250 info tk710.link: нет ответа от стенда 2")}));

        // A full batch is written without waiting; a warning at once.
        qCInfo(logArchive) << "1";
        qCInfo(logArchive) << "2";
        QCOMPARE(linesOf(path).size(), 2);
        qCInfo(logArchive) << "3";
        QCOMPARE(linesOf(path).size(), 5);
        qCWarning(logLink) << "порт потерян";
        QCOMPARE(linesOf(path).last(), QStringLiteral("2024-03-05 08:09:11.250 warning tk710.link: порт потерян"));

        // Qt's own warnings go on to the handler before (and into the log); ours stay here.
        qWarning("QSqlDatabase: something of Qt's own");
        QCOMPARE(passedOn, QStringList{QStringLiteral("default: QSqlDatabase: something of Qt's own")});
        QVERIFY(linesOf(path).last().endsWith(QStringLiteral("warning default: QSqlDatabase: something of Qt's own")));
    }
    // Gone: its last line written, the handler before back, the categories silent.
    QVERIFY(linesOf(path).last().endsWith(QStringLiteral("info tk710.session: Завершение T")));
    QVERIFY(!logLink().isInfoEnabled() && !logLink().isWarningEnabled());
    qWarning("after");
    QCOMPARE(passedOn.last(), QStringLiteral("default: after"));
    qInstallMessageHandler(testHandler);
}

void TstServiceLog::rotatesPastTheCap()
{
    fixtures::WorkDir dir(false);
    LogFile file(dir.filePath(QStringLiteral("T.log")), LogLimits{100, 3, 1, 1000});
    QStringList written;
    for (int n = 1; n <= 13; ++n) {
        written << QStringLiteral("line %1 ").arg(n, 2, 10, QLatin1Char('0')) + QString(30, QLatin1Char('x'));
        file.add(written.last().toUtf8() + '\n');
    }
    // Three 40-byte lines pass the cap: each older file holds three, the oldest three went.
    QVERIFY(!QFile::exists(file.olderPath(4)));
    QStringList kept;
    for (int n = 3; n >= 1; --n) {
        QCOMPARE(linesOf(file.olderPath(n)).size(), 3);
        kept << linesOf(file.olderPath(n));
    }
    kept << linesOf(file.path());
    QCOMPARE(kept, written.mid(3));
}

void TstServiceLog::unwritableLogIsToldOnceAndTheProgramGoesOn()
{
    fixtures::WorkDir dir(false);
    fixtures::UseWorkDir use(dir);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("T.log"))); // where the file would be
    VirtualScheduler scheduler;
#ifdef Q_OS_UNIX
    const QString errPath = dir.filePath(QStringLiteral("stderr.txt"));
    std::fflush(stderr);
    const int savedErr = dup(2);
    FILE *err = std::fopen(qPrintable(errPath), "w");
    dup2(fileno(err), 2);
#endif
    {
        ServiceLog log(scheduler, QStringLiteral("T"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        qCWarning(logLink) << "first";
        qCWarning(logLink) << "second";
        scheduler.advance(5000);
        QVERIFY(!log.problem().isEmpty());
    }
#ifdef Q_OS_UNIX
    std::fflush(stderr);
    dup2(savedErr, 2);
    ::close(savedErr);
    std::fclose(err);
    const QStringList told = linesOf(errPath);
    QCOMPARE(told.size(), 1);
    QVERIFY(told.first().contains(QStringLiteral("T.log")));
#endif
}

void TstServiceLog::viewerShowsTheEndFromALineStart()
{
    fixtures::WorkDir dir(false);
    const QString path = dir.filePath(QStringLiteral("T.log"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("первая\nвторая\nтретья\n");
    file.close();
    QCOMPARE(fileTail(path, 20), QStringLiteral("третья\n")); // 20 bytes start inside "вторая"
    QCOMPARE(fileTail(path, 1000), QStringLiteral("первая\nвторая\nтретья\n"));
    QVERIFY(fileTail(dir.filePath(QStringLiteral("none.log")), 1000).isEmpty());

    LogViewer viewer(path);
    QVERIFY(viewer.Text->isReadOnly());
    QCOMPARE(viewer.Text->toPlainText(), QStringLiteral("первая\nвторая\nтретья\n"));
    QVERIFY(file.open(QIODevice::Append));
    file.write("четвертая\n");
    file.close();
    viewer.BRefresh->click();
    QVERIFY(viewer.Text->toPlainText().endsWith(QStringLiteral("четвертая\n")));
    QCOMPARE(viewer.BRefresh->accessibleName(), QStringLiteral("Обновить"));
}

QTEST_MAIN(TstServiceLog)
#include "tst_servicelog.moc"
