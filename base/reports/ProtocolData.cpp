/*
 * Shared helpers that build protocol table rows and header values from archive records. columnsOf
 * maps each special test to its TPositionCH column names, so one set of functions reads any of the
 * four tests. stepRow gives every row its point and U/I conditions, and specialRow and errorRow
 * fill the rest. Rows are QVariantLists indexed by reports::column positions. appendRow numbers
 * them, findPoint and sortByPoint locate and order them by point number, and setPositionTexts and
 * setConclusion write per-position cells, cutting strings to ValueWidth.
 */
#include "base/reports/ProtocolData.h"

#include "base/data/DataSet.h"
#include "common/Database.h"
#include "common/ProtocolSettings.h"
#include "report/ProtocolTable.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace base::protocol {

namespace col = ::reports::column;

namespace {

/// Where a special test keeps its values in a TPositionCH row.
struct SpecialColumns
{
    // A null name marks a column the test lacks; field() then returns a null QVariant for it.
    const char *code, *numPoint, *persentU, *persentI, *timeM, *timeS, *energy;
};

SpecialColumns columnsOf(SpecialTest test)
{
    switch (test) {
    case SpecialTest::Sensitivity:
        return {"PSensitivity", "PSensitivityNumPoint", "PSensitivityPersentU", "PSensitivityPersentI",
                "PSensitivityTimeM", "PSensitivityTimeS", nullptr};
    case SpecialTest::Creep: // runs without current
        return {"PSamochod", "PSamochodNumPoint", "PSamochodPersentU", nullptr, "PSamochodTimeM", "PSamochodTimeS",
                nullptr};
    case SpecialTest::Register1:
        return {"PCountDevice", "PCountDeviceNumPoint", "PCountDevicePersentU", "PCountDevicePersentI",
                "PCountDeviceTimeM", "PCountDeviceTimeS", "PCountDeviceEnergy"};
    case SpecialTest::Register2:
        return {"PCountDevice1", "PCountDeviceNumPoint1", "PCountDevicePersentU1", "PCountDevicePersentI1",
                "PCountDeviceTimeM1", "PCountDeviceTimeS1", "PCountDeviceEnergy1"};
    }
    // Reached only for a value outside the four cases. Every name is null, so every field reads
    // null and the code reads 0.
    return {};
}

QVariant field(const QSqlRecord &record, const char *name)
{
    return name ? record.value(QLatin1String(name)) : QVariant();
}

// Keeps at most `width` characters; shorter text is returned unchanged.
QString cut(const QString &text, int width)
{
    return text.left(width);
}

/// A row with every column empty but the step's conditions.
QVariantList stepRow(int point, double persentU, double persentI, const MeterType &type)
{
    QVariantList row(::reports::tableColumns().size());
    row[col::NumPoint] = point;
    row[col::PersentU] = persentU;
    row[col::PersentI] = persentI;
    // The type's unomValue() scaled by the percentage: 230 at 50 gives 115. The current is derived
    // the same way.
    row[col::U] = type.unomValue() * persentU / 100;
    row[col::I] = type.inomValue() * persentI / 100;
    return row;
}

} // namespace

std::optional<MeterType> readMeterType(const QSqlDatabase &db, const QVariant &tipIndex, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT PTip, PIdentificator, PMaker, PUnom, PInom, PReductRate, PClassT, PCenaDel, PImax "
                             "FROM TTip WHERE PIndex = ?"));
    q.addBindValue(tipIndex);
    if (!q.exec()) {
        *error = Database::engineMessage(q.lastError());
        return std::nullopt;
    }
    // A tip index with no TTip row is an error, not an empty type.
    if (!q.next()) {
        *error = QStringLiteral("Тип счетчика записи архива не найден в базе данных.");
        return std::nullopt;
    }
    MeterType t;
    t.tip = q.value(0).toString();
    t.identificator = q.value(1).toString();
    t.maker = q.value(2).toString();
    t.unom = q.value(3);
    t.inom = q.value(4);
    t.reductRate = q.value(5);
    t.classT = q.value(6);
    t.cenaDel = q.value(7);
    t.imax = q.value(8);
    return t;
}

QString numberText(const QVariant &value)
{
    // A null value prints as 0, whereas headHeaderValues prints a null type value as nothing.
    return displayText(value.isNull() ? QVariant(0) : value);
}

QVariantList headHeaderValues(const ProtocolSettings &s, const QDate &today, const QString &standText,
                              const MeterType &type)
{
    // A type's value never set prints as nothing rather than as 0.
    const auto text = [](const QVariant &v) { return displayText(v); };
    // The values follow the order of the head header fields that groupHeaderFields starts with;
    // groupReport appends the serial numbers and verdicts after them.
    return {QStringLiteral("ПРОТОКОЛ  ПОВЕРКИ  № ") + s.protocolNumber + QStringLiteral("  ОТ  ") +
                ::reports::protocolDate(QLocale(), today),
            ::reports::installationText(s),
            standText,
            s.verifier,
            QStringLiteral("Поверку произвел: ") + s.verifiedBy,
            type.tip,
            type.identificator,
            text(type.unom),
            text(type.inom),
            text(type.reductRate),
            type.maker,
            text(type.classT),
            text(type.cenaDel),
            text(type.imax)};
}

int specialCode(const QSqlRecord &position, SpecialTest test)
{
    return field(position, columnsOf(test).code).toInt();
}

int specialPoint(const QSqlRecord &position, SpecialTest test)
{
    return field(position, columnsOf(test).numPoint).toInt();
}

bool specialCarriedOut(const QSqlRecord &position, SpecialTest test)
{
    // A recorded point counts even when the code is NotRun, so a test with a point but no verdict
    // is still treated as carried out.
    return specialCode(position, test) != verdict::code::NotRun || !field(position, columnsOf(test).numPoint).isNull();
}

QString specialResultText(SpecialTest test, int code, bool carriedOut)
{
    const bool pulses = test == SpecialTest::Sensitivity || test == SpecialTest::Creep;
    switch (code) {
    // Code 0 on a register test that was carried out gives the NoData text. For Sensitivity or
    // Creep, or when the test was not carried out, it gives "Не проводился". Codes other than 0, 1
    // and 2 give empty text.
    case 0: return carriedOut && !pulses ? verdict::totalText(verdict::Total::NoData) : QStringLiteral("Не проводился");
    case 1: return pulses ? QStringLiteral("Есть") : QStringLiteral("Годен");
    case 2: return pulses ? QStringLiteral("Нет") : QStringLiteral("Не годен");
    default: return {};
    }
}

verdict::Meter judgeMeter(const QSqlRecord &position, const QList<QSqlRecord> &results)
{
    // Feeds the meter every carried-out special test's code and each result's mean, with null
    // passed as no reading, together with its limits. The verdict itself is worked out in
    // verdict::Meter.
    verdict::Meter meter;
    for (const SpecialTest test : SpecialTests)
        if (specialCarriedOut(position, test))
            meter.special(test, specialCode(position, test));
    for (const QSqlRecord &r : results) {
        const QVariant measure = r.value(QStringLiteral("PMeasure"));
        meter.errorPoint(measure.isNull() ? std::nullopt : std::optional<double>(measure.toDouble()),
                         r.value(QStringLiteral("PMeasureMin")).toDouble(),
                         r.value(QStringLiteral("PMeasureMax")).toDouble());
    }
    return meter;
}

verdict::Total storedTotal(const QSqlRecord &position)
{
    switch (position.value(QStringLiteral("PTotal")).toInt()) {
    case 1: return verdict::Total::Fit;
    case 2: return verdict::Total::NotFit;
    default: return verdict::Total::NoData; // a verdict never given reads as 0
    }
}

QVariantList specialRow(SpecialTest test, const QSqlRecord &position, const MeterType &type, const QString &mode)
{
    const SpecialColumns c = columnsOf(test);
    QVariantList row = stepRow(field(position, c.numPoint).toInt(), field(position, c.persentU).toDouble(),
                               field(position, c.persentI).toDouble(), type);
    // Apart from the point, the conditions and the times taken from the record, a special-test row
    // has fixed values: KM "1", angle 0, zero limits and count, and no reversed current.
    row[col::KM] = QStringLiteral("1");
    row[col::Angle] = 0.0;
    // numberText prints a null time as "0" before the cut.
    row[col::TimeS] = cut(numberText(field(position, c.timeS)), ::reports::TimeSWidth);
    // A register test that ended by delivered energy keeps the energy, kWh, in its seconds.
    row[col::TimeM] = field(position, c.energy).toBool()
                          ? QStringLiteral("Энергия, кВт*ч")
                          : cut(numberText(field(position, c.timeM)), ::reports::TimeMWidth);
    row[col::MeasureMax] = 0.0;
    row[col::MeasureMin] = 0.0;
    row[col::CountMeasure] = 0;
    row[col::Mode] = cut(mode, ::reports::ModeWidth);
    row[col::InverseTok] = QStringLiteral("нет");
    return row;
}

QVariantList errorRow(const QSqlRecord &result, const MeterType &type)
{
    QVariantList row = stepRow(result.value(QStringLiteral("PPointNumber")).toInt(),
                               result.value(QStringLiteral("PPersentU")).toDouble(),
                               result.value(QStringLiteral("PPersentI")).toDouble(), type);
    // Everything in an error row comes from the result record except the mode, which is always
    // "п".
    row[col::KM] = cut(result.value(QStringLiteral("PKM")).toString(), ::reports::KmWidth);
    row[col::Angle] = result.value(QStringLiteral("PAngle")).toDouble();
    row[col::TimeS] = cut(result.value(QStringLiteral("PTimeS")).toString(), ::reports::TimeSWidth);
    row[col::TimeM] = cut(result.value(QStringLiteral("PTimeM")).toString(), ::reports::TimeMWidth);
    row[col::MeasureMax] = result.value(QStringLiteral("PMeasureMax")).toDouble();
    row[col::MeasureMin] = result.value(QStringLiteral("PMeasureMin")).toDouble();
    row[col::CountMeasure] = result.value(QStringLiteral("PCountMeasure")).toInt();
    row[col::Mode] = QStringLiteral("п");
    row[col::InverseTok] = result.value(QStringLiteral("PInverseTok")).toBool() ? QStringLiteral("Есть") : QStringLiteral("Нет");
    return row;
}

QString pointVerdict(const QVariant &measure, const QVariantList &row)
{
    // A null mean reaches pointPasses as no reading rather than as 0.
    const std::optional<double> mean = measure.isNull() ? std::nullopt : std::optional<double>(measure.toDouble());
    return verdict::pointPasses(mean, row[col::MeasureMin].toDouble(), row[col::MeasureMax].toDouble())
               ? ::reports::Fit
               : ::reports::NotFit;
}

QVariant measureValue(const QVariant &measure)
{
    // A null mean shows verdict::NoReadingText; any other value is formatted by errorValue.
    return measure.isNull() ? QVariant(verdict::NoReadingText) : ::reports::errorValue(measure.toDouble());
}

QVariant deviationValue(const QVariant &deviation)
{
    // A null deviation leaves the cell empty.
    return deviation.isNull() ? QVariant() : ::reports::errorValue(deviation.toDouble());
}

QVariantList conclusionRow()
{
    QVariantList row(::reports::tableColumns().size());
    // Only the mode is set here; setConclusion fills each position's cells.
    row[col::Mode] = ::reports::ConclusionMode;
    return row;
}

void setConclusion(QVariantList &row, int position, verdict::Total total, const QString &reason)
{
    const QString word = verdict::totalText(total);
    // The reason goes into the deviation cell. The verdict word fills both the mean cell and the
    // position's result cell, which groupReport reads back for the header.
    setPositionTexts(row, position, reason, word);
    row[col::result(position)] = word;
}

void setPositionTexts(QVariantList &row, int position, const QVariant &sko, const QVariant &average)
{
    const auto fitted = [](const QVariant &v) {
        // Only strings are cut to ValueWidth; numbers keep their value.
        return v.typeId() == QMetaType::QString ? QVariant(cut(v.toString(), ::reports::ValueWidth)) : v;
    };
    row[col::sko(position)] = fitted(sko);
    row[col::average(position)] = fitted(average);
}

void appendRow(QList<QVariantList> &rows, QVariantList row)
{
    // Numbers rows from 1 in append order, so the third row appended gets 3. `row` must already
    // have every column, because index PIndex is written directly.
    row[col::PIndex] = int(rows.size()) + 1;
    rows << std::move(row);
}

void sortByPoint(QList<QVariantList> &rows)
{
    // The sort is stable, so rows with equal points keep their relative order.
    std::stable_sort(rows.begin(), rows.end(), [](const QVariantList &a, const QVariantList &b) {
        return a[col::NumPoint].toInt() < b[col::NumPoint].toInt();
    });
}

int findPoint(const QList<QVariantList> &rows, int point)
{
    // A linear search that returns the first row with that point, or -1 when there is none.
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r][col::NumPoint].toInt() == point)
            return r;
    return -1;
}

} // namespace base::protocol
