// The statement of "Выбор данных" built from what the user ticked and chose: which archive
// columns to show and which conditions the rows must meet. A pure function of a plain
// record, so every rule of the text — tables, joins, DISTINCT, the order of the conditions —
// can be checked without a window.
//
// What the user typed or chose is never written into the text: each value stands as '?' and
// is bound, in the order of the '?'s (dates as the archive stores them, error bounds as
// numbers, the meter number as its text, the type's key, the verdict code).
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <array>
#include <optional>

namespace base::query {

/// What an archive column belongs to: a run, a meter of a run, a result of a meter.
enum class Level { Run, Meter, Result };

/// The field boxes, in the order of the select list.
enum Field {
    Date,          ///< CBDate "Дата"
    Tip,           ///< CBTip "Тип"
    ID,            ///< CBID "Идентификатор"
    Test,          ///< CBTest "Тест"
    PositionCH,    ///< CBPositionCH "Позиция счетчика"
    PositionStend, ///< CBPositionStend "Номер стенда"
    Number,        ///< CBNumber "Номер"
    Sensitivity,   ///< CBsensitivity "Чувствительность"
    Samochod,      ///< CBSamochod "Самоход"
    SU,            ///< CBSU "Cчетное устройство (Тариф 1)"
    SU1,           ///< CBSU1 "Cчетное устройство (Тариф 2)"
    Total,         ///< CBTotal "Итог"
    NumPoint,      ///< CBNumPoint "Номер точки"
    VoltP,         ///< CBvoltP "% Напряжение"
    TokP,          ///< CBTokP "% Ток"
    InverseTok,    ///< CBInverseTok "Инверсия тока"
    KM,            ///< CBKM "КМ"
    Measure,       ///< CBMeasure "Средняя %"
    SKOMeasure,    ///< CBSKOMeasure "СКО"
    CountMeasure,  ///< CBCountMeasure "Количество измерений"
    MaxMeasure,    ///< CBmaxMeasure "max %"
    MinMeasure,    ///< CBminMeasure "min %"
    FieldCount
};

struct FieldBox
{
    QString name;       ///< component name of its box ("CBDate")
    QString caption;    ///< the box's caption
    QString selectItem; ///< what it adds to the select list ("TMeasure.PDate")
    QString field;      ///< the result column it fills ("PDate")
    Level level;
};

/// The 22 boxes in select order, indexed by Field.
const std::array<FieldBox, FieldCount> &fieldBoxes();

enum class DateRule { Before, After, Between }; ///< "до", "после", "от "
enum class ErrorRule { Less, Greater, Between }; ///< "меньше", "больше", "от "

/// Everything the dialog holds that goes into a statement.
struct QueryChoices
{
    std::array<bool, FieldCount> fields{}; ///< ticked field boxes

    bool byDate = false; ///< "По дате поверки"
    DateRule dateRule = DateRule::Before;
    QDate before, after, from, to; ///< the dates of "до", "после" and "от " … "до"

    bool byError = false; ///< "По значению погрешности"
    ErrorRule errorRule = ErrorRule::Less;
    QString less, greater, lowest, highest; ///< the values as typed: "меньше", "больше", "от " … "до"

    bool byTip = false; ///< "По типу и обозначению"
    QVariant tipKey;    ///< PIndex of the chosen (type, designation) pair; null when none

    bool byNumber = false; ///< "По номеру счетчика"
    QVariant number;       ///< the chosen serial number; null when none

    bool byTotal = false; ///< "По итогу поверки"
    int total = 0;        ///< 0 "Нет данных", 1 "Годен", 2 "Не годен"
};

/// The field boxes a ticked condition ticks and locks, so that the statement always shows
/// the column the condition is about: a number shows its number, a verdict its verdict, a
/// type its type and designation, an error range the error, a date range the date.
std::array<bool, FieldCount> lockedFields(const QueryChoices &choices);

/// The statement in the two parts the export copies with: " Select …" and " From … Where …".
struct QueryStatement
{
    QString selectPart;  ///< " Select " + " DISTINCT " or nothing + the select list
    QString rest;        ///< " From " + tables, then " Where " + conditions when there are any
    QVariantList values; ///< bound to the '?'s of `rest`, in order
    QStringList fields;  ///< the result's columns, in select order ("PDate", "PTip", …)

    QString text() const { return selectPart + rest; }
    bool operator==(const QueryStatement &) const = default;
};

/// Why no statement was made.
enum class Refusal {
    None,
    NoField,     ///< no field box ticked: "Ни одно поле данных не выбранно"
    EmptyBound,  ///< an error bound left empty: nothing said, nothing run
    Reversed,    ///< "от " above "до": nothing said, nothing run
    NotANumber,  ///< an error bound that reads as no number ("-", "1.2.3")
    NoTip,       ///< "Необходимо выбрать тип счетчика ?"
    NoNumber,    ///< "Необходимо выбрать номер счетчика ?"
};

struct QueryAssembly
{
    Refusal refusal = Refusal::None;
    std::optional<QueryStatement> statement; ///< set exactly when refusal is None
};

/// Builds the statement of `choices`, checking what it needs in the order the user is told
/// of it: a field, the error bounds, the type, the number.
QueryAssembly assembleQuery(const QueryChoices &choices);

/// An error bound as typed is a number: an optional '-', digits with at most one point,
/// at least one digit ("0", "-1", "0.5", ".5", "2."). Its value then is WireToFloat's.
std::optional<double> boundValue(const QString &typed);

/// The stored date texts of the first and the last moment of `day`: "до" a day takes the
/// runs saved up to its end, "после" a day those saved from its start.
QString dayStartText(const QDate &day);
QString dayEndText(const QDate &day);

} // namespace base::query
