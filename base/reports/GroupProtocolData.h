// The group protocol of an archived run: for each stand of the run that has results, one
// table of the steps carried out — the special tests, then the error points, ordered by their
// number in the test — with every position's mean and deviation (or a special test's result)
// and the verdicts of the error points; and the header with the meters' serial numbers.
#pragma once

#include "base/reports/ProtocolData.h"

namespace base::protocol {

/// One stand of an archived run, as its group protocol shows it.
struct StandTable
{
    int stand = 0;
    int positions = 0;          ///< the highest position on the stand that carries a meter
    QStringList serialNumbers;  ///< [position - 1] for positions 1..100; empty where there is no meter
    QList<QVariantList> rows;   ///< one row per step, in point order
};

/// The stands 1..10 of run `run` (TMeasure.PIndex) that have result rows, in stand order; a
/// stand whose meters have none gets no table. Nothing, with `error`, when the database
/// could not be read.
std::optional<QList<StandTable>> readGroupTables(const QSqlDatabase &db, const QVariant &run, const MeterType &type,
                                                 QString *error);

/// The header fields: NumProtokol … Imax, NumCh1 … NumCh100, Result1 … Result6.
const QStringList &groupHeaderFields();

/// The protocol of one stand: the header from `s` (the panel as it is now) and `today`.
ReportData groupReport(const StandTable &table, const MeterType &type, const ProtocolSettings &s, const QDate &today);

} // namespace base::protocol
