#include "base/statistics/StatisticsQuery.h"

#include "common/Database.h"
#include "common/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <cmath>

namespace base::statistics {

namespace {

/// The runs chosen: dates compare as the stored texts "yyyy-MM-ddTHH:mm:ss.zzz", which sort
/// as the times they name on both engines, and the date index finds the range. Every value
/// is bound.
const QString RunsJoined = QStringLiteral(
    " FROM TMeasure"
    " INNER JOIN TPositionCH ON TPositionCH.PSecIndex = TMeasure.PIndex");
const QString RunsChosen = QStringLiteral(
    " WHERE TMeasure.PDate >= ? AND TMeasure.PDate <= ?"
    " AND TMeasure.PPointerTip = ? AND TMeasure.PPointerTest = ?");

QVariantList choiceValues(const Choice &c)
{
    return {Database::dateTimeText(QDateTime(c.from, QTime(0, 0))),
            Database::dateTimeText(QDateTime(c.to, QTime(23, 59, 59, 999))), c.tip, c.test};
}

/// Runs `sql` with `values` bound, forward only; false with the engine's words in `error`.
bool run(QSqlQuery &q, const QString &sql, const QVariantList &values, QString *error)
{
    q.setForwardOnly(true);
    bool done = q.prepare(sql);
    if (done) {
        for (const QVariant &v : values)
            q.addBindValue(dialect::bindable(v));
        done = q.exec();
    }
    if (!done && error)
        *error = Database::engineMessage(q.lastError());
    return done;
}

std::optional<double> optionalDouble(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

std::optional<double> percent(qint64 part, qint64 whole)
{
    return whole > 0 ? std::optional<double>(100.0 * double(part) / double(whole)) : std::nullopt;
}

} // namespace

QString choiceProblem(const Choice &c)
{
    if (!c.from.isValid() || !c.to.isValid())
        return QStringLiteral("Задайте обе даты периода.");
    if (c.from > c.to)
        return QStringLiteral("Дата «с» позже даты «по». Задайте период от более ранней даты к более поздней.");
    if (c.tip.isNull())
        return QStringLiteral("Выберите тип счетчика.");
    if (c.test.isNull())
        return QStringLiteral("Выберите тест.");
    return {};
}

std::optional<double> PointFigures::yield() const
{
    return percent(within, count);
}

std::optional<double> TotalFigures::yield() const
{
    return percent(fit, fit + notFit);
}

std::optional<double> sampleDeviation(qint64 n, double sum, double sumOfSquares)
{
    if (n < 2)
        return std::nullopt;
    const double spread = (sumOfSquares - sum * sum / double(n)) / double(n - 1);
    return std::sqrt(std::max(spread, 0.0));
}

QList<PointFigures> pointFigures(const QSqlDatabase &db, const Choice &choice, QString *error)
{
    // The verdict rule rounds an error to three decimals and lets a value on a limit pass.
    // The archive stores each mean already rounded so (the controller rounds before it
    // writes), and rounding a rounded value gives it back, so comparing the stored value
    // with its own limits is the rule itself. An empty limit reads as 0, as everywhere.
    // COUNT(PMeasure) leaves out a result row without a value; the standard deviation is
    // taken from the sums, as SQLite has no aggregate for it.
    const QString sql = QStringLiteral(
        "SELECT TResult.PPointNumber, MIN(TResult.PPersentI), MIN(TResult.PKM), COUNT(TResult.PMeasure),"
        " SUM(TResult.PMeasure), SUM(TResult.PMeasure * TResult.PMeasure), MIN(TResult.PMeasure), MAX(TResult.PMeasure),"
        " SUM(CASE WHEN TResult.PMeasure >= COALESCE(TResult.PMeasureMin, 0)"
        " AND TResult.PMeasure <= COALESCE(TResult.PMeasureMax, 0) THEN 1 ELSE 0 END),"
        " MIN(COALESCE(TResult.PMeasureMin, 0)), MAX(COALESCE(TResult.PMeasureMax, 0))") +
        RunsJoined + QStringLiteral(" INNER JOIN TResult ON TResult.PSecIndex = TPositionCH.PIndex") + RunsChosen +
        QStringLiteral(" GROUP BY TResult.PPointNumber ORDER BY TResult.PPointNumber");
    QList<PointFigures> out;
    QSqlQuery q(db);
    if (!run(q, sql, choiceValues(choice), error))
        return out;
    while (q.next()) {
        PointFigures p;
        p.point = q.value(0).toInt();
        p.percentI = q.value(1).toDouble();
        p.km = q.value(2).toString();
        p.count = q.value(3).toLongLong();
        if (p.count > 0) {
            const double sum = q.value(4).toDouble();
            p.mean = sum / double(p.count);
            p.deviation = sampleDeviation(p.count, sum, q.value(5).toDouble());
            p.min = optionalDouble(q.value(6));
            p.max = optionalDouble(q.value(7));
        }
        p.within = q.value(8).toLongLong();
        p.minLimit = q.value(9).toDouble();
        p.maxLimit = q.value(10).toDouble();
        out << p;
    }
    if (q.lastError().isValid() && error)
        *error = Database::engineMessage(q.lastError());
    return out;
}

TotalFigures totalFigures(const QSqlDatabase &db, const Choice &choice, QString *error)
{
    const QString sql = QStringLiteral(
        "SELECT SUM(CASE WHEN TPositionCH.PTotal = 1 THEN 1 ELSE 0 END),"
        " SUM(CASE WHEN TPositionCH.PTotal = 2 THEN 1 ELSE 0 END), COUNT(*)") + RunsJoined + RunsChosen;
    TotalFigures t;
    QSqlQuery q(db);
    if (!run(q, sql, choiceValues(choice), error) || !q.next())
        return t;
    t.fit = q.value(0).toLongLong();
    t.notFit = q.value(1).toLongLong();
    t.noData = q.value(2).toLongLong() - t.fit - t.notFit;
    return t;
}

QList<double> pointErrors(const QSqlDatabase &db, const Choice &choice, int point, QString *error)
{
    const QString sql = QStringLiteral("SELECT TResult.PMeasure") + RunsJoined +
                        QStringLiteral(" INNER JOIN TResult ON TResult.PSecIndex = TPositionCH.PIndex") + RunsChosen +
                        QStringLiteral(" AND TResult.PPointNumber = ? AND TResult.PMeasure IS NOT NULL");
    QList<double> out;
    QSqlQuery q(db);
    QVariantList values = choiceValues(choice);
    values << point;
    if (!run(q, sql, values, error))
        return out;
    while (q.next())
        out << q.value(0).toDouble();
    return out;
}

} // namespace base::statistics
