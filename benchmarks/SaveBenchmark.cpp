#include "benchmarks/SaveBenchmark.h"

#include "bench/data/ArchiveWriter.h"
#include "bench/data/GroupProtocolBuilder.h"
#include "bench/data/TFdataReport.h"
#include "common/Database.h"
#include "common/RegistryIni.h"
#include "tests/fixtures/Fixtures.h"

#include <QDir>

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace benchmarks {

namespace {

constexpr int Stands = 10;
constexpr int Positions = 100;
constexpr int Points = 30;

struct BigRun
{
    bench::ResultsBuffer results;
    std::vector<quint8> hasData;
    bench::ArchiveRun run;

    BigRun() : results(std::size_t(Points + 1)), hasData(std::size_t(Points + 1), 1)
    {
        hasData[0] = 0;
        run.when = QDateTime::currentDateTime();
        run.testIndex = 1;
        run.results = &results;
        run.pointHasData = &hasData;
        for (int p = 1; p <= Points; ++p) {
            bench::ArchivePoint pt;
            pt.number = pt.numberBuf = p;
            pt.percentU = 100;
            pt.percentI = 5.0 * p;
            pt.timeS = 10;
            pt.measureMax = 1;
            pt.measureMin = -1;
            pt.countMeasure = 3;
            run.points << pt;
            for (int s = 1; s <= Stands; ++s)
                for (int m = 1; m <= Positions; ++m) {
                    results[std::size_t(p)][std::size_t(s)].Mean[std::size_t(m)] = 0.001 * (m % 700) - 0.3;
                    results[std::size_t(p)][std::size_t(s)].Deviation[std::size_t(m)] = 0.01;
                }
        }
        for (int s = 1; s <= Stands; ++s) {
            bench::ArchiveStand stand{s, 1 + s % 3, {}};
            for (int m = 1; m <= Positions; ++m)
                stand.meters << bench::ArchiveStand::Meter{m, QStringLiteral("%1%2").arg(s, 2, 10, QLatin1Char('0')).arg(m, 4, 10, QLatin1Char('0'))};
            run.stands << stand;
        }
    }
};

/// The rows the writer made, posted again one INSERT at a time, each its own transaction.
QString rowByRow(QSqlDatabase db)
{
    QSqlQuery copy(db);
    if (!copy.exec(QStringLiteral("SELECT PSecIndex, PPointNumber, PPersentU, PPersentI, PKM, PMeasure, PSKOMeasure, "
                                  "PMeasureMax, PMeasureMin, PInverseTok, PCountMeasure, PTimeM, PTimeS, PAngle "
                                  "FROM TResult")))
        return copy.lastError().text();
    QList<QVariantList> rows;
    while (copy.next()) {
        QVariantList row;
        for (int c = 0; c < 14; ++c)
            row << copy.value(c);
        rows << row;
    }
    QSqlQuery insert(db);
    for (const QVariantList &row : rows) {
        if (!insert.prepare(QStringLiteral("INSERT INTO TResult (PSecIndex, PPointNumber, PPersentU, PPersentI, PKM, "
                                           "PMeasure, PSKOMeasure, PMeasureMax, PMeasureMin, PInverseTok, "
                                           "PCountMeasure, PTimeM, PTimeS, PAngle) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
            return insert.lastError().text();
        for (int c = 0; c < row.size(); ++c)
            insert.bindValue(c, row.at(c));
        if (!insert.exec())
            return insert.lastError().text();
    }
    return {};
}

/// The ten stands' group protocol workbooks of the run, from the built template; the time it
/// took, or a negative figure with the reason on stderr.
double workbooks(const BigRun &big, const fixtures::WorkDir &dir)
{
    bench::StandArray stands{};
    for (int s = 1; s <= Stands; ++s) {
        stands[std::size_t(s)].Present = true;
        stands[std::size_t(s)].Tip = QStringLiteral("СЭО-101");
        stands[std::size_t(s)].Channel.fill(true);
    }
    bench::protocol::GroupRun run;
    for (const bench::ArchivePoint &p : big.run.points) {
        bench::protocol::Step step;
        step.number = p.number;
        step.percentU = p.percentU;
        step.percentI = p.percentI;
        step.measureMax = p.measureMax;
        step.measureMin = p.measureMin;
        step.countMeasure = p.countMeasure;
        run.steps << step;
    }
    run.results = &big.results;
    run.pointHasData = &big.hasData;
    run.stands = &stands;
    run.countStend = Stands;
    run.countCH = Positions;
    run.serialNumber = [](int stand, int position) { return QStringLiteral("%1-%2").arg(stand).arg(position); };
    const auto registry = RegistryIni::openFile(dir.filePath(QStringLiteral("registry.ini")));
    bench::TFdataReport form(*registry);
    const QString folder = dir.filePath(QStringLiteral("Протоколы"));
    QDir().mkpath(folder);
    QElapsedTimer clock;
    clock.start();
    const bench::protocol::Made made =
        bench::protocol::BuildGroupProtocol(run, form, fixtures::programPath(QStringLiteral("GReport.xlsx")), folder);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!made.failure.isEmpty() || made.workbooks.size() != Stands) {
        std::fprintf(stderr, "workbooks failed: %s\n", qPrintable(made.failure));
        return -1;
    }
    return seconds;
}

} // namespace

int saveRun()
{
    fixtures::WorkDir dir(true, true);
    if (const auto e = Database::open(dir.databasePath(), QStringLiteral("benchmark"))) {
        std::fprintf(stderr, "%s\n", qPrintable(*e));
        return 1;
    }
    int status = 0;
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("benchmark"));
        const BigRun big;
        QElapsedTimer clock;
        clock.start();
        const QString e = bench::archive::write(db, big.run);
        const double save = double(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        const QString slow = e.isEmpty() ? rowByRow(db) : e;
        const double rowsOneByOne = double(clock.nsecsElapsed()) / 1e9;
        if (!slow.isEmpty()) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(slow));
            status = 1;
        } else {
            std::printf("save: %.3f s\n", save);
            std::printf("save_row_by_row: %.3f s\n", rowsOneByOne);
            std::printf("save_speedup: %.1f x\n", rowsOneByOne / save);
            const double books = workbooks(big, dir);
            if (books < 0)
                status = 1;
            else
                std::printf("workbooks: %.3f s\n", books);
        }
    }
    Database::close(QStringLiteral("benchmark"));
    return status;
}

} // namespace benchmarks
