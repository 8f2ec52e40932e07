// What the archive's protocols are made of, apart from any workbook: the header record and
// the table rows of one protocol (ReportData), the meter type of the run, and the pieces both
// protocols build their rows from — a special test's row and its result text, an error
// point's row and its verdict. Numbers the protocols print as text follow the regional
// format (0,123 on a Russian system).
#pragma once

#include "common/Verdict.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <optional>

struct ProtocolSettings;

namespace base::protocol {

/// One protocol: its header record ("TNumber") and its table ("RxMD", the columns of
/// reports::tableColumns()). A workbook, a printout or a preview is made from it alone.
struct ReportData
{
    QStringList fields;       ///< header field names, in the order the template is told them
    QVariantList values;      ///< header values, by field index
    QList<QVariantList> rows; ///< table rows, in order
    int positions = 1;        ///< copies of the template's position block
};

/// The meter type of an archived run, as the header prints it.
struct MeterType
{
    QString tip, identificator, maker;
    QVariant unom, inom, reductRate, classT, cenaDel, imax; ///< as stored (NULL when never set)
    double unomValue() const { return unom.toDouble(); } ///< V
    double inomValue() const { return inom.toDouble(); } ///< A
};

/// The type with PIndex `tipIndex`. Nothing, with `error`, when the database cannot tell or
/// the type is gone.
std::optional<MeterType> readMeterType(const QSqlDatabase &db, const QVariant &tipIndex, QString *error);

/// Header fields 0..13 (NumProtokol … Imax) of the archive's protocols: the title with the
/// number of `s` and `today`, the installation, `standText`, the organisation, who verified,
/// and the type's values, numbers as text in the regional format.
QVariantList headHeaderValues(const ProtocolSettings &s, const QDate &today, const QString &standText,
                              const MeterType &type);

/// A stored number as the protocols print it: regional format, an empty value read as 0.
QString numberText(const QVariant &value);

/// The four special tests a meter's row in the archive records, in the order they are listed.
using SpecialTest = verdict::Special;
inline constexpr SpecialTest SpecialTests[] = {SpecialTest::Sensitivity, SpecialTest::Creep, SpecialTest::Register1,
                                               SpecialTest::Register2};

/// The stored verdict code of `test` in a TPositionCH record (0: not performed, or a
/// register carried out without the operator's verdict).
int specialCode(const QSqlRecord &position, SpecialTest test);
/// The point number `test` carries in the test.
int specialPoint(const QSqlRecord &position, SpecialTest test);
/// The test was carried out: it has a code, or its point is recorded (a register step that
/// was never judged).
bool specialCarriedOut(const QSqlRecord &position, SpecialTest test);
/// The result as the protocols print it: "Не проводился", "Есть"/"Нет" (sensitivity, creep),
/// "Годен"/"Не годен" (register), "Нет данных" for a register carried out and not judged.
QString specialResultText(SpecialTest test, int code, bool carriedOut);

/// The meter of a TPositionCH record judged over its special tests and its TResult records.
verdict::Meter judgeMeter(const QSqlRecord &position, const QList<QSqlRecord> &results);
/// The stored overall verdict of a TPositionCH record ("Нет данных" for none).
verdict::Total storedTotal(const QSqlRecord &position);

/// The row of `test` from a TPositionCH record: its point number, load (U and I from the
/// type's Unom and Inom), power factor "1", angle 0, its time (or the energy it ended by),
/// limits and count 0, `mode`, reverse current "нет". Position columns empty.
QVariantList specialRow(SpecialTest test, const QSqlRecord &position, const MeterType &type, const QString &mode);

/// The row of an error point from a TResult record: point number, load, power factor text,
/// angle, time, limits, count, "п" and "Есть"/"Нет" for reverse current. Position columns
/// empty.
QVariantList errorRow(const QSqlRecord &result, const MeterType &type);

/// The verdict of an error point's stored mean (NULL: no reading) against the row's limits.
QString pointVerdict(const QVariant &measure, const QVariantList &row);
/// The stored mean or deviation as the table holds it: a number of three decimals, "нет
/// данных" / nothing for NULL.
QVariant measureValue(const QVariant &measure);
QVariant deviationValue(const QVariant &deviation);

/// The row that closes a table: kind "Итог", no step values.
QVariantList conclusionRow();
/// Writes a meter's overall verdict into `row` at `position`: the verdict's word in the mean
/// and verdict columns, and why in the deviation column.
void setConclusion(QVariantList &row, int position, verdict::Total total, const QString &reason);

/// Writes the mean and deviation of `position` into `row` (numbers, or texts cut to the column).
void setPositionTexts(QVariantList &row, int position, const QVariant &sko, const QVariant &average);

/// Appends `row` numbered in turn (PIndex 1, 2, …).
void appendRow(QList<QVariantList> &rows, QVariantList row);

/// Sorts the rows by point number, rows of one number staying in the order they came.
void sortByPoint(QList<QVariantList> &rows);

/// The index of the first row with point number `point`, or -1.
int findPoint(const QList<QVariantList> &rows, int point);

} // namespace base::protocol
