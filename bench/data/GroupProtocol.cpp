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

QString cut(const QString &text, int width)
{
    return text.left(width);
}

int skoColumn(int position) { return reports::column::sko(position); }
int averageColumn(int position) { return reports::column::average(position); }
int resultColumn(int position) { return reports::column::result(position); }

} // namespace

const QStringList &tableColumns()
{
    return reports::tableColumns();
}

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
        QVariantList row(tableColumns().size());
        row[0] = rows.size() + 1;
        row[1] = step.number;
        row[2] = step.percentU;
        row[3] = step.percentI;
        row[4] = step.u;
        row[5] = step.i;
        row[6] = cut(archive::powerFactorText(step.km, step.lc), KmWidth);
        row[7] = step.angle;
        row[8] = cut(step.timeS, TimeSWidth);
        row[9] = cut(step.timeM, TimeMWidth);
        row[10] = step.measureMax;
        row[11] = step.measureMin;
        row[12] = step.countMeasure;
        row[13] = cut(modeText(step.mode), ModeWidth);
        row[14] = cut(step.inverseTok ? QStringLiteral("да") : QStringLiteral("нет"), InverseWidth);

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
            row[skoColumn(n)] = cut(sko, ValueWidth);
            row[averageColumn(n)] = cut(average, ValueWidth);
            row[resultColumn(n)] = verdict.isEmpty() ? QStringLiteral("-") : verdict;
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
