// The group protocol's report table and header field list for one stand.
#include "bench/data/GroupProtocol.h"

#include "bench/data/ArchiveWriter.h"
#include "bench/data/RunVerdicts.h"
#include "report/ProtocolTable.h"
#include "common/UTools.h"
#include "common/Verdict.h"

#include <cmath>

namespace bench::protocol {

namespace {

// Each position 1..MaxPositions needs its own average, sko and result columns in the report table,
// so the two limits must agree before col::result(n) is indexed.
static_assert(MaxPositions == reports::MaxProtocolPositions, "a table column for every position of a stand");

using judge::ErrorPoint, judge::Sensitivity, judge::Creep, judge::RegisterTariff1, judge::RegisterTariff2, judge::WarmUp;

using reports::Fit;
using reports::NotFit;
using reports::KmWidth, reports::TimeSWidth, reports::TimeMWidth, reports::ModeWidth, reports::InverseWidth,
    reports::ValueWidth;

/// "есть"/"нет" for pulses, "Годен"/"Не годен" for a register, "Нет данных" for a register
/// carried out without the operator's verdict.
QString specialText(verdict::Special test, int code)
{
    switch (test) {
    case verdict::Special::Sensitivity:
        return code == verdict::code::Registered ? QStringLiteral("есть") : QStringLiteral("нет");
    case verdict::Special::Creep:
        return code == verdict::code::Creeps ? QStringLiteral("есть") : QStringLiteral("нет");
    // Both register tariffs fall here. The not-judged code is checked before the fit comparison,
    // so such a register shows the common no-data text rather than being called unfit.
    default:
        if (code == verdict::code::RegisterNotJudged)
            return verdict::totalText(verdict::Total::NoData);
        return code == verdict::code::RegisterFit ? Fit : QStringLiteral("Не годен");
    }
}

QString modeText(int mode)
{
    // The index is the step's PMode, 0..4. Warm-up and any other value give an empty text, which
    // tableRows then cuts to ModeWidth.
    static const QStringList texts{QStringLiteral("п"), QStringLiteral("ч"), QStringLiteral("с"),
                                   QStringLiteral("с/у1"), QStringLiteral("с/у2")};
    return mode >= 0 && mode < texts.size() ? texts.at(mode) : QString();
}

/// What one meter shows at one step: mean and deviation as numbers (or the special test's
/// result as text) and the step's verdict, empty where the step passes without one of its own.
void judgeStep(const Step &step, const StandResults &r, int n, int sensThreshold, QVariant *average, QVariant *sko,
               QString *verdict)
{
    const std::size_t k = std::size_t(n);
    switch (step.mode) {
    case ErrorPoint:
        if (const std::optional<double> mean = judge::mean(r, n)) {
            *average = reports::errorValue(*mean);
            *sko = reports::errorValue(r.Deviation[k]);
        } else {
            *average = verdict::NoReadingText; // a carried-out point without a reading fails
        }
        *verdict = verdict::pointPasses(judge::mean(r, n), step.measureMin, step.measureMax) ? Fit : NotFit;
        return;
    case Sensitivity:
    case Creep:
    case RegisterTariff1:
    case RegisterTariff2: {
        const verdict::Special test = judge::specialOf(step.mode);
        const int code = judge::specialCode(step.mode, r, n, sensThreshold);
        *average = *sko = specialText(test, code);
        if (verdict::specialFailed(test, code))
            *verdict = NotFit;
        return;
    }
    // Warm-up and unknown modes leave all three outputs untouched.
    default:
        return;
    }
}

} // namespace

QVariantList conclusionRow(const QList<Step> &steps, const ResultsBuffer &results,
                           const std::vector<quint8> &pointHasData, int stand, const TStend &s, int positions,
                           int sensThreshold, int index)
{
    namespace col = reports::column;
    // The protocol steps are narrowed to what the verdict rule reads, in the same list order, so
    // judge::meter judges exactly the steps the table lists.
    QList<judge::Step> judged;
    for (const Step &step : steps)
        judged << judge::Step{step.number, step.mode, step.measureMin, step.measureMax};
    // The row has one slot per table column, and any slot not set below stays a null QVariant.
    QVariantList row(reports::tableColumns().size());
    row[col::PIndex] = index;
    row[col::Mode] = reports::ConclusionMode;
    // An unfitted position shows only "-" under result. A fitted one gets the full total under
    // result, the same total cut to ValueWidth under average, and the reason cut to ValueWidth
    // under sko.
    for (int n = 1; n <= positions; ++n) {
        if (!s.Channel[std::size_t(n)]) {
            row[col::result(n)] = QStringLiteral("-");
            continue;
        }
        const verdict::Meter meter = judge::meter(judged, results, pointHasData, stand, n, sensThreshold);
        const QString total = verdict::totalText(meter.total());
        row[col::average(n)] = total.left(ValueWidth);
        row[col::sko(n)] = meter.reason().left(ValueWidth);
        row[col::result(n)] = total;
    }
    return row;
}

QList<QVariantList> tableRows(const QList<Step> &steps, const ResultsBuffer &results,
                              const std::vector<quint8> &pointHasData, int stand, const TStend &s, int countCH,
                              int sensThreshold)
{
    QList<QVariantList> rows;
    // The count is clamped, so a negative countCH gives no positions and a count above
    // MaxPositions never indexes past the position columns.
    const int positions = std::clamp(countCH, 0, MaxPositions);
    for (const Step &step : steps) {
        const std::size_t p = std::size_t(step.number);
        // The bounds checks come before pointHasData[p] is read, so it is never read out of range.
        // A negative step number turns into a huge size_t and fails the same checks.
        if (step.mode == WarmUp || p >= pointHasData.size() || p >= results.size() || !pointHasData[p])
            continue;
        namespace col = reports::column;
        QVariantList row(reports::tableColumns().size());
        // PIndex counts only reported rows. Steps 0 (warm-up), 1, 2 (no data) and 3 give PIndex 1
        // and 2, and the conclusion row then gets 3.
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
            QVariant average, sko;
            QString verdict;
            if (s.Channel[std::size_t(n)])
                judgeStep(step, r, n, sensThreshold, &average, &sko, &verdict);
            row[col::sko(n)] = sko;
            row[col::average(n)] = average;
            // Any unfitted position, and a fitted one whose step carries no verdict of its own,
            // shows "-".
            row[col::result(n)] = verdict.isEmpty() ? QStringLiteral("-") : verdict;
        }
        rows << row;
    }
    // A stand with no reported step gets an empty list, with no conclusion row either.
    if (!rows.isEmpty())
        rows << conclusionRow(steps, results, pointHasData, stand, s, positions, sensThreshold, int(rows.size()) + 1);
    return rows;
}

QStringList headerFields(int countCH)
{
    QStringList fields = reports::headHeaderFields();
    // There are always six Result fields, whatever countCH is. Serial number fields stop at
    // countCH or MaxPositions, whichever is smaller.
    for (int n = 1; n <= 6; ++n)
        fields << QStringLiteral("Result%1").arg(n);
    for (int n = 1; n <= countCH && n <= MaxPositions; ++n)
        fields << QStringLiteral("NumCh%1").arg(n);
    return fields;
}

} // namespace bench::protocol
