/*
 * Turns the choices of the query window into an SQL statement over the archive tables. fieldBoxes
 * is the fixed table of check boxes, each with a select item, a result field and a level (run,
 * meter or result). assembleQuery builds the select list from the ticked boxes and has tableList
 * choose the FROM clause from the levels shown and the conditions set. It then adds one WHERE term
 * and its bound values per condition, in a fixed order. It refuses with a Refusal code and no
 * statement when no field is ticked, a needed value is missing or an error bound is reversed or
 * not a number.
 */
#include "base/archive/QueryStatement.h"

#include "common/Database.h"
#include "common/UTools.h"

#include <QRegularExpression>

namespace base::query {

const std::array<FieldBox, FieldCount> &fieldBoxes()
{
    // Entries are used by position: assembleQuery walks them in this order, so the select list and
    // the fields follow it. The function-local static is built once, on the first call.
    static const std::array<FieldBox, FieldCount> boxes{{
        {"CBDate", "Дата", "TMeasure.PDate", "PDate", Level::Run},
        {"CBTip", "Тип", "TTip.PTip", "PTip", Level::Run},
        {"CBID", "Идентификатор", "TTip.PIdentificator", "PIdentificator", Level::Run},
        {"CBTest", "Тест", "TTest.PNameTable", "PNameTable", Level::Run},
        {"CBPositionCH", "Позиция счетчика", "TPositionCH.PPositionCH", "PPositionCh", Level::Meter},
        {"CBPositionStend", "Номер стенда", "TPositionCH.PPositionStend", "PPositionStend", Level::Meter},
        {"CBNumber", "Номер", "TPositionCH.PNumber", "PNumber", Level::Meter},
        {"CBsensitivity", "Чувствительность", "TPositionCH.PSensitivity", "PSensitivity", Level::Meter},
        {"CBSamochod", "Самоход", "TPositionCH.PSamochod", "PSamochod", Level::Meter},
        // The captions of the two registers begin with a Latin C, as the bench has always shown them.
        {"CBSU", "Cчетное устройство (Тариф 1)", "TPositionCH.PCountDevice", "PCountDevice", Level::Meter},
        {"CBSU1", "Cчетное устройство (Тариф 2)", "TPositionCH.PCountDevice1", "PCountDevice1", Level::Meter},
        {"CBTotal", "Итог", "TPositionCH.PTotal", "PTotal", Level::Meter},
        {"CBNumPoint", "Номер точки", "TResult.PPointNumber", "PPointNumber", Level::Result},
        {"CBvoltP", "% Напряжение", "TResult.PPersentU", "PPersentU", Level::Result},
        {"CBTokP", "% Ток", "TResult.PPersentI", "PPersentI", Level::Result},
        {"CBInverseTok", "Инверсия тока", "TResult.PInverseTok", "PInverseTok", Level::Result},
        {"CBKM", "КМ", "TResult.PKM", "PKM", Level::Result},
        {"CBMeasure", "Средняя %", "TResult.PMeasure", "PMeasure", Level::Result},
        {"CBSKOMeasure", "СКО", "TResult.PSKOMeasure", "PSKOMeasure", Level::Result},
        {"CBCountMeasure", "Количество измерений", "TResult.PCountMeasure", "PCountMeasure", Level::Result},
        {"CBmaxMeasure", "max %", "TResult.PMeasureMax", "PMeasureMax", Level::Result},
        {"CBminMeasure", "min %", "TResult.PMeasureMin", "PMeasureMin", Level::Result},
    }};
    return boxes;
}

std::array<bool, FieldCount> lockedFields(const QueryChoices &c)
{
    // Marks true the boxes tied to each active condition (type marks both type and identifier);
    // every other box stays false.
    std::array<bool, FieldCount> locked{};
    locked[Number] = c.byNumber;
    locked[Total] = c.byTotal;
    locked[Tip] = locked[ID] = c.byTip;
    locked[Measure] = c.byError;
    locked[Date] = c.byDate;
    return locked;
}

std::optional<double> boundValue(const QString &typed)
{
    // An optional minus, then digits with an optional point, or a point followed by digits: "5",
    // "-2." and ".5" match; "-", ".", "1.2.3" and an empty string do not.
    static const QRegularExpression number(QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    if (!number.match(typed).hasMatch())
        return std::nullopt;
    return UTools::WireToFloat(typed);
}

QString dayStartText(const QDate &day)
{
    // A day's first and last moment as database text, so a range with both ends on one date covers
    // that whole day.
    return Database::dateTimeText(day.startOfDay());
}

QString dayEndText(const QDate &day)
{
    return Database::dateTimeText(day.endOfDay());
}

namespace {

bool anyOf(const QueryChoices &c, Level level)
{
    // True when any ticked field belongs to the level.
    for (int f = 0; f < FieldCount; ++f)
        if (c.fields[f] && fieldBoxes()[f].level == level)
            return true;
    return false;
}

/// The tables and whether equal rows are shown once: a list of runs or meters without
/// results is DISTINCT, a list of results is not. A level is joined to the one above it
/// when both are shown; a condition on a level not shown adds that level's table.
QString tableList(const QueryChoices &c, bool *distinct)
{
    // r, p and s tell whether any run, meter or result field is shown.
    const bool r = anyOf(c, Level::Run), p = anyOf(c, Level::Meter), s = anyOf(c, Level::Result);
    const QString tip = c.fields[Tip] || c.fields[ID] ? QStringLiteral(",TTip ") : QString();
    const QString test = c.fields[Test] ? QStringLiteral(",TTest ") : QString();
    const QString result = c.byError ? QStringLiteral(",TResult ") : QString();
    const QString tipCondition = c.byTip ? QStringLiteral(",TTip ") : QString();
    const QString measure = c.byDate ? QStringLiteral("TMeasure, ") : QString();
    const bool meterCondition = c.byNumber || c.byTotal;
    *distinct = !s;
    // Run fields alone: condition tables follow TMeasure, comma-separated; TPositionCH is listed
    // only for a number or total condition.
    if (r && !p && !s)
        return QStringLiteral("TMeasure ") + result + tip + test + (meterCondition ? QStringLiteral(",TPositionCH ") : QString());
    if (r && p && !s)
        return QStringLiteral("(TMeasure INNER JOIN TPositionCH ON TMeasure.PIndex = TPositionCH.PSecIndex)") + result + tip + test;
    // Run and result fields, with or without meter fields: the full chain from TMeasure through
    // TPositionCH to TResult, so the error condition needs no extra table.
    if (r)
        return QStringLiteral("(TMeasure INNER JOIN TPositionCH ON TMeasure.PIndex = TPositionCH.PSecIndex)"
                              "INNER JOIN TResult ON (TPositionCH.PIndex = TResult.PSecIndex)") +
               tip + test;
    // Without run fields, TMeasure is listed only for a date condition and TTip only for a type
    // condition.
    if (p && !s)
        return measure + QStringLiteral("TPositionCH") + result + tipCondition;
    if (p)
        return measure + QStringLiteral("(TPositionCH INNER JOIN TResult ON TPositionCH.PIndex = TResult.PSecIndex)") +
               tipCondition;
    // Result fields alone: TPositionCH is listed only for a number or total condition.
    return measure + (meterCondition ? QStringLiteral("TPositionCH, ") : QString()) + QStringLiteral("TResult ") + tipCondition;
}

} // namespace

QueryAssembly assembleQuery(const QueryChoices &c)
{
    QueryStatement st;
    QString selectList;
    for (int f = 0; f < FieldCount; ++f)
        if (c.fields[f]) {
            // Each ticked box adds ",item " and its field name. The leading comma is removed
            // below, e.g. Date and Tip give "TMeasure.PDate ,TTip.PTip ".
            selectList += QLatin1Char(',') + fieldBoxes()[f].selectItem + QLatin1Char(' ');
            st.fields << fieldBoxes()[f].field;
        }
    // With no box ticked, the query is refused before any condition is checked.
    if (selectList.isEmpty())
        return {Refusal::NoField, std::nullopt};
    selectList.remove(0, 1);

    bool distinct = false;
    const QString tables = tableList(c, &distinct);

    QStringList where;
    // Placeholders and values are appended in step, so conditions must keep this order: date,
    // error, type, number, total.
    if (c.byDate) {
        switch (c.dateRule) {
        case DateRule::Before:
            where << QStringLiteral("(TMeasure.PDate <= ?)");
            // Before binds the day's end and After its start, so the chosen day itself is
            // included.
            st.values << dayEndText(c.before);
            break;
        case DateRule::After:
            where << QStringLiteral("(TMeasure.PDate >= ?)");
            st.values << dayStartText(c.after);
            break;
        case DateRule::Between:
            where << QStringLiteral("((TMeasure.PDate >= ?) and (TMeasure.PDate <= ?))");
            st.values << dayStartText(c.from) << dayEndText(c.to);
            break;
        }
    }
    if (c.byError) {
        // Less and Greater read one typed bound; Between reads the lowest, then the highest.
        const QStringList typed = c.errorRule == ErrorRule::Less      ? QStringList{c.less}
                                  : c.errorRule == ErrorRule::Greater ? QStringList{c.greater}
                                                                      : QStringList{c.lowest, c.highest};
        QList<double> bounds;
        // Every bound is checked for emptiness before any is parsed, so an empty field gives
        // EmptyBound even when the other is not a number.
        for (const QString &t : typed)
            if (t.isEmpty())
                return {Refusal::EmptyBound, std::nullopt};
        for (const QString &t : typed) {
            const auto v = boundValue(t);
            if (!v)
                return {Refusal::NotANumber, std::nullopt};
            bounds << *v;
        }
        switch (c.errorRule) {
        case ErrorRule::Less: where << QStringLiteral("(TResult.PMeasure < ?)"); break;
        case ErrorRule::Greater: where << QStringLiteral("(TResult.PMeasure > ?)"); break;
        case ErrorRule::Between:
            // Between with the highest below the lowest is refused, e.g. lowest 1, highest -1;
            // equal bounds pass.
            if (bounds[1] < bounds[0])
                return {Refusal::Reversed, std::nullopt};
            where << QStringLiteral("((TResult.PMeasure >=?) and (TResult.PMeasure <= ?))");
            break;
        }
        // The bounds are appended after the switch in typed order, matching the one or two
        // placeholders.
        for (const double b : std::as_const(bounds))
            st.values << b;
    }
    if (c.byTip) {
        // A type condition with no chosen type is refused instead of binding null.
        if (c.tipKey.isNull())
            return {Refusal::NoTip, std::nullopt};
        where << QStringLiteral("(TMeasure.PPointerTip = ?)");
        st.values << c.tipKey;
    }
    if (c.byNumber) {
        if (c.number.isNull())
            return {Refusal::NoNumber, std::nullopt};
        where << QStringLiteral("(TPositionCh.PNumber = ?)");
        // The number is bound as text.
        st.values << c.number.toString();
    }
    if (c.byTotal) {
        where << QStringLiteral("(TPositionCh.PTotal =?)");
        // The total is bound as given; this condition has no refusal.
        st.values << c.total;
    }
    // Link conditions for TTip and TTest, which the table list names as comma-joined tables; they
    // bind no value.
    if (c.fields[Tip] || c.fields[ID])
        where << QStringLiteral("(TMeasure.PPointerTip = TTip.PIndex)");
    if (c.fields[Test])
        where << QStringLiteral("(TMeasure.PPointerTest=TTest.PIndex)");

    // The statement is kept as a select part and a rest (FROM and WHERE); values follows the
    // placeholders of the rest in order.
    st.selectPart = QStringLiteral(" Select ") + (distinct ? QStringLiteral(" DISTINCT ") : QString()) + selectList;
    st.rest = QStringLiteral(" From ") + tables;
    if (!where.isEmpty())
        st.rest += QStringLiteral(" Where ") + where.join(QStringLiteral(" and "));
    return {Refusal::None, std::move(st)};
}

} // namespace base::query
