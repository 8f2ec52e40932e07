// The archive writer: each meter's row is worked out in memory from the point list and the
// measurement buffer, then written with prepared statements inside one write transaction.
#include "bench/data/ArchiveWriter.h"

#include "bench/data/RunVerdicts.h"
#include "common/Database.h"
#include "common/RowWriter.h"
#include "common/UTools.h"
#include "common/Verdict.h"

#include <QHash>
#include <QVariant>

#include <cmath>

namespace bench::archive {

namespace {

using judge::ErrorPoint, judge::Sensitivity, judge::Creep, judge::RegisterTariff1, judge::RegisterTariff2;

// TPositionCH columns in insert order. Each meter's values are gathered by name in a PositionRow
// and laid out in this order just before the insert, so a column listed here but never set goes in
// as a null QVariant.
const char *const PositionColumns[] = {
    "PSecIndex", "PPositionStend", "PPositionCh", "PNumber",
    "PSensitivity", "PSensitivityTimeM", "PSensitivityTimeS", "PSensitivityPersentU", "PSensitivityPersentI",
    "PSensitivityNumPoint",
    "PSamochod", "PSamochodTimeM", "PSamochodTimeS", "PSamochodPersentU", "PSamochodNumPoint",
    "PCountDevice", "PCountDeviceTimeM", "PCountDeviceTimeS", "PCountDevicePersentU", "PCountDevicePersentI",
    "PCountDeviceNumPoint", "PCountDeviceEnergy",
    "PCountDevice1", "PCountDeviceTimeM1", "PCountDeviceTimeS1", "PCountDevicePersentU1", "PCountDevicePersentI1",
    "PCountDeviceNumPoint1", "PCountDeviceEnergy1",
    "PTotal"};

// TResult columns in insert order. PSecIndex at 0, PMeasure at 5 and PSKOMeasure at 6 are the
// slots that write() names ResultKey, ResultMean and ResultDeviation, so reordering this list
// means changing those constants too.
const char *const ResultColumns[] = {"PSecIndex",   "PPointNumber", "PPersentU",   "PPersentI", "PKM",
                                     "PMeasure",    "PSKOMeasure",  "PTimeM",      "PTimeS",    "PAngle",
                                     "PMeasureMax", "PMeasureMin",  "PInverseTok", "PCountMeasure"};

// N is deduced from the array itself, so the name list always has exactly as many entries as the
// column array.
template <std::size_t N>
QStringList columnList(const char *const (&columns)[N])
{
    QStringList names;
    for (const char *c : columns)
        names << QString::fromLatin1(c);
    return names;
}

/// The TPositionCH row of one meter, column by column as PositionColumns lists them.
struct PositionRow
{
    QHash<QString, QVariant> values;
    void set(const QString &column, const QVariant &v) { values.insert(column, v); }
    void set(const char *column, const QVariant &v) { set(QString::fromLatin1(column), v); }
    // A special-test code as it will be stored. A test that no carried-out point touched was never
    // set on the row and reads as verdict::code::NotRun.
    int code(const char *column) const
    {
        return values.value(QString::fromLatin1(column), verdict::code::NotRun).toInt();
    }
};

/// Never empty: an empty text would read as "saved".
QString failure(const RowWriter &q)
{
    return q.error();
}

} // namespace

// A factor of exactly 1 or -1 carries no load letter, so 1 gives "1". Any other factor gets a
// space and then the letter: lc 1 gives L, lc 2 gives C, and any other lc leaves the letter empty.
// For example, 0.5 with lc 1 gives "0.5 L".
QString powerFactorText(double km, int lc)
{
    const QString number = QString::number(km);
    if (std::abs(km) == 1)
        return number;
    const QString letter = lc == 1 ? QStringLiteral("L") : lc == 2 ? QStringLiteral("C") : QString();
    return number + QLatin1Char(' ') + letter;
}

double stored(double value)
{
    return verdict::rounded(value);
}

QString write(QSqlDatabase db, const ArchiveRun &run, Written *written)
{
    Written count;
    // Both buffers are required. The assertion checks this in debug builds only.
    Q_ASSERT(run.results && run.pointHasData);
    const ResultsBuffer &results = *run.results;
    // Points that were not carried out contribute no TPositionCH columns and no TResult rows.
    const auto carriedOut = [&](int point) { return judge::carriedOut(point, results, *run.pointHasData); };
    QList<judge::Step> steps;
    // A TResult row of each error point with what all its meters share; the position's key,
    // the mean and the deviation are filled per meter.
    QHash<int, QVariantList> resultRowOf;
    for (const ArchivePoint &pt : run.points) {
        steps << judge::Step{pt.number, pt.mode, pt.measureMin, pt.measureMax};
        // Only error points get a TResult template. The null slots are filled per meter in the
        // loop below.
        if (pt.mode == ErrorPoint)
            resultRowOf.insert(pt.number, QVariantList{QVariant(),
                                                       pt.numberBuf,
                                                       pt.percentU,
                                                       pt.percentI,
                                                       powerFactorText(pt.km, pt.lc).toUtf8(),
                                                       QVariant(),
                                                       QVariant(),
                                                       QByteArray::number(pt.timeM),
                                                       QByteArray::number(pt.timeS),
                                                       int(UTools::RoundHalfEven(pt.angle, 0)),
                                                       pt.measureMax,
                                                       pt.measureMin,
                                                       pt.inverseTok,
                                                       pt.countMeasure});
    }
    // These indexes are the positions of PSecIndex, PMeasure and PSKOMeasure in ResultColumns.
    constexpr int ResultKey = 0, ResultMean = 5, ResultDeviation = 6;

    // Every return from here up to commit() leaves the transaction uncommitted, which is how a
    // failed save keeps nothing of the run.
    WriteTransaction transaction(db);
    if (!transaction.isActive())
        return transaction.error();
    // Tens of thousands of rows: through Qt's binding one by one they would cost several
    // times what the engine needs to store them.
    RowWriter measure(db, QStringLiteral("TMeasure"), {QStringLiteral("PDate"), QStringLiteral("PPointerTip"),
                                                        QStringLiteral("PPointerTest")});
    RowWriter position(db, QStringLiteral("TPositionCH"), columnList(PositionColumns));
    RowWriter result(db, QStringLiteral("TResult"), columnList(ResultColumns));
    // All three statements are prepared before the first row, so a failing prepare returns before
    // anything is inserted.
    for (RowWriter *w : {&measure, &position, &result})
        if (!w->prepare())
            return failure(*w);

    const QString when = Database::dateTimeText(run.when);
    QHash<qint64, QVariant> runOfType; // TMeasure.PIndex by meter type
    for (const ArchiveStand &stand : run.stands) {
        // The first stand of a meter type inserts its TMeasure row, and later stands of the same
        // tipIndex reuse that key. Two stands of type 7 therefore give one TMeasure row, and
        // count.runs rises by 1.
        if (!runOfType.contains(stand.tipIndex)) {
            if (!measure.insert({when, stand.tipIndex, run.testIndex}))
                return failure(measure);
            runOfType.insert(stand.tipIndex, measure.key());
            ++count.runs;
        }
        const QVariant measureKey = runOfType.value(stand.tipIndex);

        for (const ArchiveStand::Meter &meter : stand.meters) {
            // A fresh row per meter, so no code or column carries over from the previous meter.
            PositionRow row;
            for (const ArchivePoint &pt : run.points) {
                if (!carriedOut(pt.number))
                    continue;
                // The buffer is indexed by run-order point number, then by stand number. The
                // meter's position then picks its entry in Count, Sum and Deviation.
                const StandResults &r = results[std::size_t(pt.number)][std::size_t(stand.number)];
                const std::size_t p = std::size_t(meter.position);
                switch (pt.mode) {
                case Sensitivity:
                    row.set("PSensitivityNumPoint", pt.numberBuf);
                    row.set("PSensitivityPersentU", pt.percentU);
                    row.set("PSensitivityPersentI", pt.percentI);
                    row.set("PSensitivityTimeM", pt.timeM);
                    row.set("PSensitivityTimeS", pt.timeS);
                    row.set("PSensitivity", judge::sensitivityCode(r.Count[p], run.sensThreshold));
                    break;
                case Creep:
                    row.set("PSamochodNumPoint", pt.numberBuf);
                    row.set("PSamochodPersentU", pt.percentU);
                    row.set("PSamochodTimeM", pt.timeM);
                    row.set("PSamochodTimeS", pt.timeS);
                    row.set("PSamochod", judge::creepCode(r.Count[p]));
                    break;
                case RegisterTariff1:
                case RegisterTariff2: {
                    // Tariff 2 writes to the columns with the suffix "1" and tariff 1 to the plain
                    // ones. For example, "PCountDeviceTimeM" becomes "PCountDeviceTimeM1".
                    const bool second = pt.mode == RegisterTariff2;
                    const bool byEnergy = second ? run.energyCB1 : run.energyCB;
                    const auto column = [second](const char *stem) {
                        return QString::fromLatin1(stem) + (second ? QStringLiteral("1") : QString());
                    };
                    row.set(column("PCountDeviceNumPoint"), pt.numberBuf);
                    row.set(column("PCountDevicePersentU"), pt.percentU);
                    row.set(column("PCountDevicePersentI"), pt.percentI);
                    // A test ended by energy stores 0 minutes, and its seconds column holds the
                    // dose in kWh instead, so 0.5 kWh goes into PCountDeviceTimeS.
                    // PCountDeviceEnergy says which reading the column holds.
                    row.set(column("PCountDeviceTimeM"), byEnergy ? 0 : pt.timeM);
                    row.set(column("PCountDeviceTimeS"), byEnergy ? pt.energyKWh : double(pt.timeS));
                    row.set(column("PCountDeviceEnergy"), byEnergy);
                    row.set(second ? "PCountDevice1" : "PCountDevice", judge::registerCode(r.Sum[p]));
                    break;
                }
                default:
                    break; // the warm-up is not archived
                }
            }
            // The overall verdict is judged over every step of the run, not only the carried-out
            // ones collected above.
            const verdict::Total total =
                judge::meter(steps, results, *run.pointHasData, stand.number, meter.position, run.sensThreshold).total();
            row.set("PTotal", int(total));
            row.set("PSecIndex", measureKey);
            row.set("PPositionStend", stand.number);
            row.set("PPositionCh", meter.position);
            row.set("PNumber", meter.serial);
            // Re-setting each code through code() stores NotRun for a test no carried-out point
            // covered, rather than leaving it null.
            for (const char *c : {"PSensitivity", "PSamochod", "PCountDevice", "PCountDevice1"})
                row.set(c, row.code(c));

            QVariantList values;
            for (const char *c : PositionColumns)
                values << row.values.value(QString::fromLatin1(c));
            // The key of this insert is read back below; every TResult row of the meter refers to
            // it.
            if (!position.insert(values))
                return failure(position);
            ++count.meters;
            // A meter without a reading at a point that was carried out keeps a row without a
            // mean: it failed the point, and the protocols say so.
            const QVariant positionKey = position.key();
            // A null typed as double, so a missing mean or deviation still binds as a numeric
            // column.
            const QVariant none(QMetaType::fromType<double>());
            for (const ArchivePoint &pt : run.points) {
                if (pt.mode != ErrorPoint || !carriedOut(pt.number))
                    continue;
                const StandResults &r = results[std::size_t(pt.number)][std::size_t(stand.number)];
                const std::optional<double> mean = judge::mean(r, meter.position);
                // The point's shared template is overwritten in place for each meter. Only the
                // key, mean and deviation change; the other columns stay as built before the
                // transaction.
                QVariantList &resultRow = resultRowOf[pt.number];
                resultRow[ResultKey] = positionKey;
                // A mean that exists is stored rounded to three decimals, ties to even, and so is
                // its deviation.
                resultRow[ResultMean] = mean ? QVariant(stored(*mean)) : none;
                resultRow[ResultDeviation] = mean ? QVariant(stored(r.Deviation[std::size_t(meter.position)])) : none;
                // Unlike the TMeasure and TPositionCH rows, no key is read back after a TResult
                // row.
                if (!result.append(resultRow))
                    return failure(result);
                ++count.results;
            }
        }
    }
    // Every writer is flushed before commit. A failing flush returns without committing, so the
    // run is not kept.
    for (RowWriter *w : {&measure, &position, &result})
        if (!w->flush())
            return failure(*w);
    if (!transaction.commit())
        return transaction.error();
    // The counts are handed out only after a successful commit, so a failed save leaves *written
    // untouched.
    if (written)
        *written = count;
    return {};
}

} // namespace bench::archive
