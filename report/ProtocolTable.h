// The report table every protocol fills (the templates call it "RxMD") and the header texts
// the protocols of both programs print alike. One row per test step; per position the mean
// error, its deviation (or the text of a special test's result) and a verdict.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

struct ProtocolSettings;

namespace reports {

/// Positions a stand can carry; the table has columns for each of them.
inline constexpr int MaxProtocolPositions = 100;

/// The fixed columns of the table, by index.
namespace column {
inline constexpr int PIndex = 0, NumPoint = 1, PersentU = 2, PersentI = 3, U = 4, I = 5, KM = 6, Angle = 7,
                     TimeS = 8, TimeM = 9, MeasureMax = 10, MeasureMin = 11, CountMeasure = 12, Mode = 13,
                     InverseTok = 14;
/// MeasureSKO<position>, MeasureAverage<position>, Result<position> (1..100).
inline constexpr int sko(int position) { return 15 + position - 1; }
inline constexpr int average(int position) { return 15 + MaxProtocolPositions + position - 1; }
inline constexpr int result(int position) { return 15 + 2 * MaxProtocolPositions + position - 1; }
} // namespace column

/// Longest texts of the text columns; a longer text is cut to fit.
inline constexpr int KmWidth = 6, TimeSWidth = 10, TimeMWidth = 20, ModeWidth = 5, InverseWidth = 4, ValueWidth = 20;

/// PIndex, NumPoint … InverseTok, MeasureSKO1..100, MeasureAverage1..100, Result1..100.
const QStringList &tableColumns();

/// A mean error or deviation as the table holds it: a number rounded to three decimals (ties
/// to even, as it is judged and stored), a zero without sign. The workbook gets a number cell
/// showing exactly these digits; the words of the columns ("нет данных", a special test's
/// result, a verdict) stay texts.
QVariant errorValue(double value);

/// The verdicts of a step.
inline const QString Fit = QStringLiteral("Годен");
inline const QString NotFit = QStringLiteral("Не Годен");
/// The kind of the row that closes a table with each meter's overall verdict.
inline const QString ConclusionMode = QStringLiteral("Итог");

/// The header fields every protocol starts with: NumProtokol, NumUst, NumStend, EntTest,
/// MakerTest, Tip, Ident, Unom, Inom, ReductRate, Maker, ClassT, CenaDel, Imax.
const QStringList &headHeaderFields();

/// The installation line: "установка типа TK710, № … (свидетельство о поверке № … от …,
/// срок действия до …)."
QString installationText(const ProtocolSettings &s);

/// A protocol's date in the regional short form, or as "dd.MM.yyyy" where that form spells the
/// month out ("13 Dec 2026" of an unset locale): a protocol's date is always in figures.
QString protocolDate(const QLocale &locale, const QDate &date);

} // namespace reports
