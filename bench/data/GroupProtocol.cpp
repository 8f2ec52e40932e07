// The group protocol's report table and header field list for one stand.
#include "bench/data/GroupProtocol.h"

#include "bench/data/ArchiveWriter.h"
#include "common/ProtocolTable.h"
#include "common/UTools.h"

#include <cmath>

namespace bench::protocol {

namespace {

static_assert(MaxPositions == reports::MaxProtocolPositions, "a table column for every position of a stand");

constexpr int ErrorPoint = 0, Sensitivity = 1, Creep = 2, RegisterTariff1 = 3, RegisterTariff2 = 4, WarmUp = 5;

using reports::Fit;
using reports::NotFit;
using reports::KmWidth, reports::TimeSWidth, reports::TimeMWidth, reports::ModeWidth, reports::InverseWidth,
    reports::ValueWidth;

QString modeText(int mode)
{
    static const QStringList texts{QStringLiteral("п"), QStringLiteral("ч"), QStringLiteral("с"),
                                   QStringLiteral("с/у1"), QStringLiteral("с/у2")};
    return mode >= 0 && mode < texts.size() ? texts.at(mode) : QString();
}

} // namespace

QString valueText(double value)
{
    double six = value;
    if (value != 0 && std::isfinite(value))
        six = UTools::RoundHalfEven(value, 5 - int(std::floor(std::log10(std::abs(value)))));
    return QString::number(UTools::RoundHalfEven(six, 3), 'f', 3);
}

QList<QVariantList> tableRows(const QList<Step> &steps, const ResultsBuffer &results,
                              const std::vector<quint8> &pointHasData, int stand, const TStend &s, int countCH,
                              int sensThreshold)
{
    QList<QVariantList> rows;
    const int positions = std::clamp(countCH, 0, MaxPositions);
    for (const Step &step : steps) {
        const std::size_t p = std::size_t(step.number);
        if (step.mode == WarmUp || p >= pointHasData.size() || p >= results.size() || !pointHasData[p])
            continue;
        namespace col = reports::column;
        QVariantList row(reports::tableColumns().size());
        row[col::PIndex] = rows.size() + 1;
        row[col::NumPoint] = step.number;
        row[col::PersentU] = step.percentU;
        row[col::PersentI] = step.percentI;
        row[col::U] = step.u;
        row[col::I] = step.i;
        row[col::KM] = archive::powerFactorText(step.km, step.lc).left(KmWidth);
        row[col::Angle] = step.angle;
        row[col::TimeS] = step.timeS.left(TimeSWidth);
        row[col::TimeM] = step.timeM.left(TimeMWidth);
        row[col::MeasureMax] = step.measureMax;
        row[col::MeasureMin] = step.measureMin;
        row[col::CountMeasure] = step.countMeasure;
        row[col::Mode] = modeText(step.mode).left(ModeWidth);
        row[col::InverseTok] = (step.inverseTok ? QStringLiteral("да") : QStringLiteral("нет")).left(InverseWidth);

        const StandResults &r = results[p][std::size_t(stand)];
        for (int n = 1; n <= positions; ++n) {
            const std::size_t k = std::size_t(n);
            const bool selected = s.Channel[k];
            QString average, sko, verdict;
            switch (step.mode) {
            case ErrorPoint:
                if (selected && r.Mean[k] != NoValue) {
                    average = valueText(r.Mean[k]);
                    sko = valueText(r.Deviation[k]);
                    // The verdict is that of the printed value: 0.9996 prints as 1.000.
                    const double shown = average.toDouble();
                    verdict = step.measureMin < shown && shown < step.measureMax ? Fit : NotFit;
                }
                break;
            case Sensitivity:
                if (selected) {
                    const bool registered = r.Count[k] >= sensThreshold + 1;
                    average = sko = registered ? QStringLiteral("есть") : QStringLiteral("нет");
                    if (!registered)
                        verdict = NotFit;
                }
                break;
            case Creep:
                if (selected) {
                    const bool creeps = r.Count[k] >= 2;
                    average = sko = creeps ? QStringLiteral("есть") : QStringLiteral("нет");
                    if (creeps)
                        verdict = NotFit;
                }
                break;
            case RegisterTariff1:
            case RegisterTariff2:
                if (selected) {
                    const bool wrong = r.Sum[k] != 0;
                    average = sko = wrong ? QStringLiteral("Не годен") : Fit;
                    if (wrong)
                        verdict = NotFit;
                }
                break;
            default:
                break;
            }
            row[col::sko(n)] = sko.left(ValueWidth);
            row[col::average(n)] = average.left(ValueWidth);
            row[col::result(n)] = verdict.isEmpty() ? QStringLiteral("-") : verdict;
        }
        rows << row;
    }
    return rows;
}

QStringList headerFields(int countCH)
{
    QStringList fields = reports::headHeaderFields();
    for (int n = 1; n <= 6; ++n)
        fields << QStringLiteral("Result%1").arg(n);
    for (int n = 1; n <= countCH && n <= MaxPositions; ++n)
        fields << QStringLiteral("NumCh%1").arg(n);
    return fields;
}

} // namespace bench::protocol
