// A small archive for "Статистика", written as the controller writes it, with the readings
// kept beside so the tests work out the figures on their own:
//
//   runs of type A, test T1 within 2026-03-01 … 2026-06-30 (the first at the start of the
//   first day, the last at the end of the last):
//     meter 1 "Годен":     p1 0.5    p2 1.0 (on the upper limit)   p3 0.2 (the only reading at p3)
//     meter 2 "Не годен":  p1 1.5    p2 -0.3
//     meter 3 no verdict:  p1 -0.25  p2 without a value (a result row with an empty error)
//     meter 4 "Годен":     p1 -1.0 (on the lower limit)  p2 0.999
//   and just outside: a run a millisecond before and after the period, one of type B and one
//   of test T2 within it, each with one "Не годен" meter reading 5 at p1.
#pragma once

#include "common/SqlDialect.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace fixtures {

struct StatisticsArchive
{
    QVariant tipA, tipB, testT1, testT2;
    /// The readings of the chosen runs by point (the empty one left out).
    QMap<int, QList<double>> readings{{1, {0.5, 1.5, -0.25, -1.0}}, {2, {1.0, -0.3, 0.999}}, {3, {0.2}}};
    /// Limits by point.
    QMap<int, std::pair<double, double>> limits{{1, {-1, 1}}, {2, {-1, 1}}, {3, {-0.5, 0.5}}};

    bool write(QSqlDatabase db)
    {
        bool ok = true;
        const auto insert = [&](const QString &sql, const QVariantList &values) {
            QSqlQuery q(db);
            ok = ok && q.prepare(dialect::returningKey(db, sql));
            for (const QVariant &v : values)
                q.addBindValue(dialect::bindable(v));
            ok = ok && q.exec();
            return ok ? dialect::insertedKey(q) : QVariant();
        };
        const auto tip = [&](const QString &name) {
            return insert(QStringLiteral("INSERT INTO TTip (PTip, PIdentificator) VALUES (?, ?)"), {name, QStringLiteral("И")});
        };
        const auto test = [&](const QString &name) { return insert(QStringLiteral("INSERT INTO TTest (PNameTable) VALUES (?)"), {name}); };
        const auto runOf = [&](const QString &date, const QVariant &t, const QVariant &s) {
            return insert(QStringLiteral("INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES (?, ?, ?)"), {date, t, s});
        };
        const auto meter = [&](const QVariant &run, int position, const QVariant &total) {
            return insert(QStringLiteral("INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber, PTotal) "
                                         "VALUES (?, 1, ?, ?, ?)"),
                          {run, position, QStringLiteral("N%1").arg(position), total});
        };
        const auto result = [&](const QVariant &m, int point, const QVariant &error) {
            const auto [min, max] = limits.value(point);
            insert(QStringLiteral("INSERT INTO TResult (PSecIndex, PPointNumber, PPersentU, PPersentI, PKM, PMeasure, "
                                  "PSKOMeasure, PMeasureMax, PMeasureMin, PInverseTok, PCountMeasure) "
                                  "VALUES (?, ?, 100, ?, ?, ?, 0.01, ?, ?, 0, 5)"),
                   {m, point, point * 10.0, point == 2 ? QStringLiteral("0.5 L") : QStringLiteral("1"), error, max, min});
        };
        tipA = tip(QStringLiteral("СО-А"));
        tipB = tip(QStringLiteral("СО-Б"));
        testT1 = test(QStringLiteral("Т1"));
        testT2 = test(QStringLiteral("Т2"));

        const QVariant first = runOf(QStringLiteral("2026-03-01T00:00:00.000"), tipA, testT1);
        const QVariant m1 = meter(first, 1, 1), m2 = meter(first, 2, 2), m3 = meter(first, 3, QVariant());
        result(m1, 1, 0.5), result(m1, 2, 1.0), result(m1, 3, 0.2);
        result(m2, 1, 1.5), result(m2, 2, -0.3);
        result(m3, 1, -0.25), result(m3, 2, QVariant(QMetaType(QMetaType::Double)));
        const QVariant last = runOf(QStringLiteral("2026-06-30T23:59:59.999"), tipA, testT1);
        const QVariant m4 = meter(last, 1, 1);
        result(m4, 1, -1.0), result(m4, 2, 0.999);

        for (const auto &[date, t, s] : {std::tuple{QStringLiteral("2026-02-28T23:59:59.999"), tipA, testT1},
                                         std::tuple{QStringLiteral("2026-07-01T00:00:00.000"), tipA, testT1},
                                         std::tuple{QStringLiteral("2026-04-01T12:00:00.000"), tipB, testT1},
                                         std::tuple{QStringLiteral("2026-04-01T12:00:00.000"), tipA, testT2}})
            result(meter(runOf(date, t, s), 9, 2), 1, 5.0);
        return ok;
    }
};

} // namespace fixtures
