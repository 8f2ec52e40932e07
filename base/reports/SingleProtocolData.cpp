/*
 * Reads one meter's TPositionCH record and its TResult records, and turns them into a
 * single-position ReportData. readArchivedMeter comes first. singleReport then builds the header
 * from the shared head fields plus serial number, verdict and stand place. It adds a row per
 * special test carried out and per stored result, then sorts all rows by point number.
 */
#include "base/reports/SingleProtocolData.h"

#include "common/Database.h"
#include "report/ProtocolTable.h"

#include <QSqlError>
#include <QSqlQuery>

namespace base::protocol {

namespace col = ::reports::column;

namespace {

// The mode column text of each special test in this protocol; a value outside the four gives an
// empty text.
QString singleMode(SpecialTest test)
{
    switch (test) {
    case SpecialTest::Sensitivity: return QStringLiteral("ч");
    case SpecialTest::Creep: return QStringLiteral("с");
    case SpecialTest::Register1: return QStringLiteral("с/у");
    case SpecialTest::Register2: return QStringLiteral("с/у1");
    }
    return {};
}

} // namespace

std::optional<ArchivedMeter> readArchivedMeter(const QSqlDatabase &db, const QVariant &positionIndex, QString *error)
{
    // Each failure returns nothing with the engine's message; `error` is written without a check,
    // so callers must pass one.
    const auto failed = [error](const QSqlQuery &q) {
        *error = Database::engineMessage(q.lastError());
        return std::nullopt;
    };
    ArchivedMeter m;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM TPositionCH WHERE PIndex = ?"));
    q.addBindValue(positionIndex);
    if (!q.exec())
        return failed(q);
    // No row with no error set means the record is gone, which gets its own message instead of the
    // engine's.
    if (!q.next()) {
        if (q.lastError().isValid())
            return failed(q);
        // Another program deleted it after the list was read.
        *error = QStringLiteral("Счетчик не найден в архиве. Обновите данные (F5).");
        return std::nullopt;
    }
    m.position = q.record();
    // Releases the first result set before the same query is prepared again.
    q.finish();

    q.prepare(QStringLiteral("SELECT * FROM TResult WHERE PSecIndex = ? ORDER BY PPointNumber, PIndex"));
    q.addBindValue(positionIndex);
    if (!q.exec())
        return failed(q);
    while (q.next())
        m.results << q.record();
    // A read error part-way through ends the whole read rather than returning a meter with some
    // results missing.
    if (q.lastError().isValid())
        return failed(q);
    return m;
}

const QStringList &singleHeaderFields()
{
    static const QStringList fields = ::reports::headHeaderFields() +
                                      QStringList{QStringLiteral("NumCh1"), QStringLiteral("Total"), QStringLiteral("NumPos")};
    return fields;
}

ReportData singleReport(const ArchivedMeter &meter, const MeterType &type, const ProtocolSettings &s,
                        const QDate &today)
{
    const QSqlRecord &position = meter.position;
    ReportData d;
    d.fields = singleHeaderFields();
    d.values = headHeaderValues(s, today, QStringLiteral("Стенд №") + position.value(QStringLiteral("PPositionStend")).toString(),
                                type);
    d.values << position.value(QStringLiteral("PNumber")).toString() << verdict::totalText(storedTotal(position))
             << position.value(QStringLiteral("PPositionCh")).toString();

    // Special tests are appended first, in SpecialTests order; sortByPoint later places them among
    // the error points by number, keeping this order for equal numbers.
    for (const SpecialTest test : SpecialTests) {
        if (!specialCarriedOut(position, test))
            continue;
        QVariantList row = specialRow(test, position, type, singleMode(test));
        const QString text = specialResultText(test, specialCode(position, test), true);
        // The result text goes into both the deviation and the mean columns of position 1.
        setPositionTexts(row, 1, text, text);
        appendRow(d.rows, std::move(row));
    }
    for (const QSqlRecord &r : meter.results) {
        QVariantList row = errorRow(r, type);
        const QVariant measure = r.value(QStringLiteral("PMeasure"));
        setPositionTexts(row, 1, deviationValue(r.value(QStringLiteral("PSKOMeasure"))), measureValue(measure));
        // The verdict of each point beside its limits, by the rule that made the meter's own
        // in the header; the special tests' verdicts are their texts.
        row[col::result(1)] = pointVerdict(measure, row);
        appendRow(d.rows, std::move(row));
    }
    sortByPoint(d.rows);
    d.positions = 1;
    return d;
}

} // namespace base::protocol
