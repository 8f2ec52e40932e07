/*
 * Supplies the fixed column and header field lists of the protocol tables, formats error values
 * and the installation line, and picks the protocol's date text. The lists are built once as
 * function-local statics and returned by reference, so every caller shares one copy.
 */
#include "report/ProtocolTable.h"

#include "common/ProtocolSettings.h"
#include "common/Verdict.h"

namespace reports {

const QStringList &tableColumns()
{
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("PIndex"),      QStringLiteral("NumPoint"),   QStringLiteral("PersentU"),
                      QStringLiteral("PersentI"),    QStringLiteral("U"),          QStringLiteral("I"),
                      QStringLiteral("KM"),          QStringLiteral("Angle"),      QStringLiteral("TimeS"),
                      QStringLiteral("TimeM"),       QStringLiteral("MeasureMax"), QStringLiteral("MeasureMin"),
                      QStringLiteral("CountMeasure"), QStringLiteral("Mode"),      QStringLiteral("InverseTok")};
        // After the 15 fixed columns come all MeasureSKO1..N, then all MeasureAverage1..N, then
        // all Result1..N, with N being MaxProtocolPositions.
        for (const char *stem : {"MeasureSKO", "MeasureAverage", "Result"})
            for (int n = 1; n <= MaxProtocolPositions; ++n)
                c << QString::fromLatin1(stem) + QString::number(n);
        return c;
    }();
    return columns;
}

QVariant errorValue(double value)
{
    // The value is rounded the way the verdict judges it, so the printed number matches the
    // judgement.
    return verdict::rounded(value) + 0.0; // -0.0 + 0.0 is +0.0: "0.000", never "-0.000"
}

const QStringList &headHeaderFields()
{
    static const QStringList fields{QStringLiteral("NumProtokol"), QStringLiteral("NumUst"),    QStringLiteral("NumStend"),
                                    QStringLiteral("EntTest"),     QStringLiteral("MakerTest"), QStringLiteral("Tip"),
                                    QStringLiteral("Ident"),       QStringLiteral("Unom"),      QStringLiteral("Inom"),
                                    QStringLiteral("ReductRate"),  QStringLiteral("Maker"),     QStringLiteral("ClassT"),
                                    QStringLiteral("CenaDel"),     QStringLiteral("Imax")};
    return fields;
}

QString installationText(const ProtocolSettings &s)
{
    // This is plain concatenation: an empty settings field leaves a gap in the sentence.
    return QStringLiteral("установка типа TK710, № ") + s.installationNumber +
           QStringLiteral(" (свидетельство о поверке № ") + s.certificateNumber + QStringLiteral(" от ") + s.validFrom +
           QStringLiteral(", срок действия до ") + s.validUntil + QStringLiteral(").");
}

} // namespace reports

namespace reports {

QString protocolDate(const QLocale &locale, const QDate &date)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    // A short format that spells the month as a name (MMM or MMMM) is replaced by numeric day,
    // month and four-digit year; any other format is the locale's own.
    if (format.contains(QStringLiteral("MMM")))
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    return locale.toString(date, format);
}

} // namespace reports
