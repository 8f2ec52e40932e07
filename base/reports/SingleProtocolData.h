// The protocol of one archived meter: a row per special test it went through and per error
// point it has a result at, ordered by their number in the test, the meter's values in the
// first position's columns; the header with its serial number, place and overall verdict.
#pragma once

#include "base/reports/ProtocolData.h"

#include <QSqlRecord>

namespace base::protocol {

/// A meter of the archive: its TPositionCH row and its TResult rows in point order.
struct ArchivedMeter
{
    QSqlRecord position;
    QList<QSqlRecord> results;
};

/// The meter whose TPositionCH row has PIndex `positionIndex`. Nothing, with `error`, when
/// the database could not be read or the meter is no longer in the archive.
std::optional<ArchivedMeter> readArchivedMeter(const QSqlDatabase &db, const QVariant &positionIndex, QString *error);

/// The header fields: NumProtokol … Imax, NumCh1 (the serial number), Total (the overall
/// verdict), NumPos (the position on the stand).
const QStringList &singleHeaderFields();

/// The protocol of the meter: the header from `s` (the panel as it is now) and `today`.
ReportData singleReport(const ArchivedMeter &meter, const MeterType &type, const ProtocolSettings &s,
                        const QDate &today);

} // namespace base::protocol
