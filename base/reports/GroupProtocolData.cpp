/*
 * Reads one archived run stand by stand and builds each stand's group-protocol table and header
 * data. readGroupTables runs three prepared queries per stand, binding the run and the stand. A
 * stand without step records is skipped; for the others, standTable merges the three record lists
 * into rows. It adds special-test rows, then one row per distinct error point, fills the cells of
 * each position, sorts the rows by point number and closes them with a conclusion row. groupReport
 * then turns one table into report data whose header verdicts come from that last row.
 */
#include "base/reports/GroupProtocolData.h"

#include "common/Database.h"
#include "report/ProtocolTable.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace base::protocol {

namespace col = ::reports::column;
using ::reports::MaxProtocolPositions;

namespace {

// The run and the stand are bound to the two '?'s.
const QString JoinResults = QStringLiteral(
    " FROM (TMeasure INNER JOIN TPositionCH ON TMeasure.PIndex = TPositionCH.PSecIndex)"
    " INNER JOIN TResult ON (TPositionCH.PIndex = TResult.PSecIndex)"
    " WHERE (TMeasure.PIndex = ?) AND (TPositionCH.PPositionStend = ?)");
// Unlike JoinResults there is no TResult join, so the positions query lists a stand's meters even
// when they have no result rows.
const QString JoinPositions = QStringLiteral(
    " FROM (TMeasure INNER JOIN TPositionCH ON TMeasure.PIndex = TPositionCH.PSecIndex)"
    " WHERE (TMeasure.PIndex = ?) AND (TPositionCH.PPositionStend = ?)");

/// The steps the stand's meters went through: the special tests of each meter and the
/// error points that have results.
const QString StepsQuery = QStringLiteral(
    "SELECT DISTINCT TMeasure.PIndex, TPositionCH.PPositionStend, TPositionCH.PSensitivity, "
    "TPositionCH.PSensitivityTimeM, TPositionCH.PSensitivityTimeS, TPositionCH.PSensitivityPersentU, "
    "TPositionCH.PSensitivityPersentI, TPositionCH.PSensitivityNumPoint, TPositionCH.PSamochod, "
    "TPositionCH.PSamochodTimeM, TPositionCH.PSamochodTimeS, TPositionCH.PSamochodPersentU, "
    "TPositionCH.PSamochodNumPoint, TPositionCH.PCountDevice, TPositionCH.PCountDeviceTimeM, "
    "TPositionCH.PCountDeviceTimeS, TPositionCH.PCountDevicePersentU, TPositionCH.PCountDevicePersentI, "
    "TPositionCH.PCountDeviceNumPoint, TPositionCH.PCountDeviceEnergy, TPositionCH.PCountDevice1, "
    "TPositionCH.PCountDeviceTimeM1, TPositionCH.PCountDeviceTimeS1, TPositionCH.PCountDevicePersentU1, "
    "TPositionCH.PCountDevicePersentI1, TPositionCH.PCountDeviceNumPoint1, TPositionCH.PCountDeviceEnergy1, "
    "TResult.PPointNumber, TResult.PPersentU, TResult.PPersentI, TResult.PKM, TResult.PAngle, TResult.PTimeM, "
    "TResult.PTimeS, TResult.PMeasureMax, TResult.PMeasureMin, TResult.PCountMeasure, TResult.PInverseTok") +
    JoinResults + QStringLiteral(" ORDER BY TResult.PPointNumber");
/// The stand's meters: serial numbers and special-test verdicts.
const QString PositionsQuery = QStringLiteral(
    "SELECT DISTINCT TMeasure.PIndex, TPositionCH.PPositionCh, TPositionCH.PNumber, "
    "TPositionCH.PSamochod, TPositionCH.PSensitivity, TPositionCH.PCountDevice, TPositionCH.PCountDevice1, "
    "TPositionCH.PSensitivityNumPoint, TPositionCH.PSamochodNumPoint, "
    "TPositionCH.PCountDeviceNumPoint, TPositionCH.PCountDeviceNumPoint1, TPositionCH.PTotal") +
    JoinPositions + QStringLiteral(" ORDER BY TPositionCH.PPositionCh");
/// The meters' mean errors and deviations at each point.
const QString ResultsQuery = QStringLiteral(
    "SELECT DISTINCT TMeasure.PIndex, TPositionCH.PPositionCh, TPositionCH.PNumber, "
    "TResult.PPointNumber, TResult.PMeasure, TResult.PSKOMeasure, TResult.PMeasureMax, TResult.PMeasureMin") +
    JoinResults + QStringLiteral(" ORDER BY TPositionCH.PPositionCh, TResult.PPointNumber");

// Binds `run` and then `stand` to the two placeholders, in that order, and appends every fetched
// record to `records`. A failed prepare, exec or fetch sets `error` to the engine's message and
// returns false; records fetched before a fetch error stay in the list.
bool select(const QSqlDatabase &db, const QString &sql, const QVariant &run, int stand, QList<QSqlRecord> *records,
            QString *error)
{
    QSqlQuery q(db);
    // Each record is read once, from first to last.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        *error = Database::engineMessage(q.lastError());
        return false;
    }
    q.addBindValue(run);
    q.addBindValue(stand);
    if (!q.exec()) {
        *error = Database::engineMessage(q.lastError());
        return false;
    }
    while (q.next())
        records->append(q.record());
    // next() returns false both at the end and on a fetch error, so lastError tells the two apart.
    if (q.lastError().isValid()) {
        *error = Database::engineMessage(q.lastError());
        return false;
    }
    return true;
}

QString groupMode(SpecialTest test)
{
    switch (test) {
    case SpecialTest::Sensitivity: return QStringLiteral("ч");
    case SpecialTest::Creep: return QStringLiteral("с");
    default: return QStringLiteral("с/у"); // both tariffs
    }
}

/// The table of one stand from the records of its three queries.
StandTable standTable(int stand, const QList<QSqlRecord> &steps, const QList<QSqlRecord> &positions,
                      const QList<QSqlRecord> &results, const MeterType &type)
{
    StandTable t;
    t.stand = stand;
    // Holds MaxProtocolPositions empty strings, so index p - 1 can be assigned for any accepted
    // position.
    t.serialNumbers = QStringList(MaxProtocolPositions);

    // Meters of one stand may differ in their special-test columns (one not tested, say), so
    // the steps come once per combination: each step gets one row, taken from the first
    // meter that went through it.
    for (const SpecialTest test : SpecialTests) {
        // Steps come ordered by point number, so this takes the first such record in that order.
        // Each special test gets at most one row, however many meters went through it.
        const auto tested = std::find_if(steps.cbegin(), steps.cend(),
                                         [test](const QSqlRecord &r) { return specialCarriedOut(r, test); });
        if (tested != steps.cend())
            appendRow(t.rows, specialRow(test, *tested, type, groupMode(test)));
    }
    // DISTINCT over the special-test columns can repeat a point once per combination, so the set
    // keeps only the first record of each point. For example, points 3, 3, 5 give two error rows,
    // for 3 and 5.
    QSet<int> points;
    for (const QSqlRecord &r : steps) {
        const int point = r.value(QStringLiteral("PPointNumber")).toInt();
        if (!points.contains(point)) {
            points.insert(point);
            appendRow(t.rows, errorRow(r, type));
        }
    }

    // Each meter's error rows keep their own verdicts; a special test it failed shows in its
    // conclusion.
    for (const QSqlRecord &r : positions) {
        const int p = r.value(QStringLiteral("PPositionCh")).toInt();
        // A position outside 1..MaxProtocolPositions has no columns in the table and is skipped
        // here and in the passes below.
        if (p < 1 || p > MaxProtocolPositions)
            continue;
        t.serialNumbers[p - 1] = r.value(QStringLiteral("PNumber")).toString();
        // This is the highest position seen, not a count: meters at positions 2 and 7 give 7.
        t.positions = std::max(t.positions, p);
        for (const SpecialTest test : SpecialTests) {
            if (!specialCarriedOut(r, test))
                continue;
            // The verdict goes into the row whose point number equals the meter's recorded point
            // for that test. Without such a row nothing is written. The same text fills both the
            // deviation cell and the mean cell.
            if (const int row = findPoint(t.rows, specialPoint(r, test)); row >= 0) {
                const QString text = specialResultText(test, specialCode(r, test), true);
                setPositionTexts(t.rows[row], p, text, text);
            }
        }
    }
    QHash<int, QList<QSqlRecord>> resultsOf;
    for (const QSqlRecord &r : results) {
        const int p = r.value(QStringLiteral("PPositionCh")).toInt();
        // Row indexes found here are only valid before sortByPoint, so every cell is filled before
        // the sort. A result whose point has no row never reaches resultsOf, so judgeMeter below
        // does not see it.
        const int row = findPoint(t.rows, r.value(QStringLiteral("PPointNumber")).toInt());
        if (p < 1 || p > MaxProtocolPositions || row < 0)
            continue;
        resultsOf[p] << r;
        const QVariant measure = r.value(QStringLiteral("PMeasure"));
        setPositionTexts(t.rows[row], p, deviationValue(r.value(QStringLiteral("PSKOMeasure"))), measureValue(measure));
        // The limits compared come from the row, that is, from the first step record errorRow took
        // for this point.
        t.rows[row][col::result(p)] = pointVerdict(measure, t.rows[row]);
    }
    // The sort is stable, so rows with the same point keep their append order. It runs before the
    // conclusion row is appended, so that row stays last.
    sortByPoint(t.rows);

    // Each position's stored PTotal gives the verdict word. The reason comes from judgeMeter, run
    // again over the position's special tests and the results gathered above.
    QVariantList conclusion = conclusionRow();
    for (const QSqlRecord &r : positions) {
        const int p = r.value(QStringLiteral("PPositionCh")).toInt();
        if (p >= 1 && p <= MaxProtocolPositions)
            setConclusion(conclusion, p, storedTotal(r), judgeMeter(r, resultsOf.value(p)).reason());
    }
    appendRow(t.rows, conclusion);
    return t;
}

} // namespace

std::optional<QList<StandTable>> readGroupTables(const QSqlDatabase &db, const QVariant &run, const MeterType &type,
                                                 QString *error)
{
    // Each stand costs one query, or three when it has steps.
    constexpr int Stands = 10;
    QList<StandTable> tables;
    for (int stand = 1; stand <= Stands; ++stand) {
        QList<QSqlRecord> steps, positions, results;
        if (!select(db, StepsQuery, run, stand, &steps, error))
            return std::nullopt;
        // The steps query joins TResult, so no steps means the stand has no results, and its other
        // two queries are skipped.
        if (steps.isEmpty())
            continue;
        // Any failure drops the tables built so far and returns nothing.
        if (!select(db, PositionsQuery, run, stand, &positions, error) ||
            !select(db, ResultsQuery, run, stand, &results, error))
            return std::nullopt;
        tables << standTable(stand, steps, positions, results, type);
    }
    return tables;
}

const QStringList &groupHeaderFields()
{
    // Built on the first call; later calls return the same list.
    static const QStringList fields = [] {
        QStringList f = ::reports::headHeaderFields();
        for (int n = 1; n <= MaxProtocolPositions; ++n)
            f << QStringLiteral("NumCh%1").arg(n);
        for (int n = 1; n <= 6; ++n)
            f << QStringLiteral("Result%1").arg(n);
        return f;
    }();
    return fields;
}

ReportData groupReport(const StandTable &table, const MeterType &type, const ProtocolSettings &s, const QDate &today)
{
    ReportData d;
    d.fields = groupHeaderFields();
    d.values = headHeaderValues(s, today, QStringLiteral("Стенд №") + QString::number(table.stand), type);
    for (int n = 1; n <= MaxProtocolPositions; ++n)
        d.values << QStringLiteral("№") + table.serialNumbers.value(n - 1);
    // The header's verdicts are those of the table's last row, as in the controller's protocol.
    const QVariantList last = table.rows.isEmpty() ? QVariantList() : table.rows.last();
    for (int n = 1; n <= 6; ++n) {
        const QString verdict = last.value(col::result(n)).toString();
        // An empty result cell, for a position with no conclusion written, prints as "-". With no
        // rows at all, all six print "-".
        d.values << (verdict.isEmpty() ? QStringLiteral("-") : verdict);
    }
    d.rows = table.rows;
    // At least 1, even for a stand where no position in range was seen.
    d.positions = std::max(table.positions, 1);
    return d;
}

} // namespace base::protocol
