// The archive of a finished run: one TMeasure row per meter type on the present stands, one
// TPositionCH row per meter with its special-test codes and overall verdict, one TResult row
// per error point carried out (without a mean where the meter gave no reading). The run window gathers what it holds
// into an ArchiveRun; the writer puts the whole run into the database in one write
// transaction, so after any failure nothing of the run is there and it can be saved again.
#pragma once

#include "bench/link/Results.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace bench {

/// One row of the point list as the archive takes it.
struct ArchivePoint
{
    int number = 0;       ///< PNumPoint1: run order, the index into the measurement buffer
    int numberBuf = 0;    ///< PNumPointBuf: the point's number within the test
    int mode = 0;         ///< PMode: 0 error, 1 sensitivity, 2 creep, 3/4 register tariff 1/2, 5 warm-up
    int percentU = 0;     ///< % of Unom
    double percentI = 0;  ///< % of Inom
    double km = 1;        ///< power factor
    int lc = 0;           ///< load character: 0 none, 1 L, 2 C
    int timeM = 0;        ///< min
    int timeS = 0;        ///< s
    double angle = 0;     ///< degrees (computed from km, lc and inverse current)
    double measureMax = 0;
    double measureMin = 0;
    bool inverseTok = false;
    int countMeasure = 0; ///< readings asked for
    double energyKWh = 0; ///< a register point ended by energy: the dose, kWh
};

/// One present stand: its number, meter type and the positions that carry a meter with
/// their serial numbers.
struct ArchiveStand
{
    int number = 0;
    qint64 tipIndex = 0;
    struct Meter
    {
        int position = 0;
        QString serial;
    };
    QList<Meter> meters;
};

struct ArchiveRun
{
    QDateTime when;
    qint64 testIndex = 0;   ///< TTest.PIndex of the test that was run
    int sensThreshold = 0;  ///< 0 or 1: pulses a sensitivity test needs beyond the first
    bool energyCB = false;  ///< the tariff-1 register test ends by energy
    bool energyCB1 = false; ///< the tariff-2 register test ends by energy
    QList<ArchivePoint> points; ///< in list order
    QList<ArchiveStand> stands; ///< present stands in stand order
    const ResultsBuffer *results = nullptr;
    const std::vector<quint8> *pointHasData = nullptr;
};

namespace archive {

/// The power factor as the archive stores it: "1", "-1", "0.5 L", "0.8 C".
QString powerFactorText(double km, int lc);
/// A mean or deviation as stored: three decimals, ties to even.
double stored(double value);

/// The rows one save put into the archive.
struct Written
{
    int runs = 0;        ///< TMeasure: one a meter type of the run
    int meters = 0;      ///< TPositionCH
    qint64 results = 0;  ///< TResult
};

/// Writes the run; empty on success, else the database's message (nothing of the run stays).
/// `written`, when given, counts what went in.
QString write(QSqlDatabase db, const ArchiveRun &run, Written *written = nullptr);

} // namespace archive
} // namespace bench
