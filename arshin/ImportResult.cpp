/*
 * Formats zoned dates for the import file, computes the last valid day of a verification, and
 * composes an unfit meter's reasons text from its findings.
 */
#include "arshin/ImportResult.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace arshin {

QString dateText(const QDate &date, int offsetSeconds)
{
    // The sign is taken separately and the magnitude split into hours and minutes. 10800 s gives
    // +03:00, -16200 s gives -04:30 and 0 gives +00:00, while leftover seconds under a minute are
    // dropped.
    const int minutes = std::abs(offsetSeconds) / 60;
    return date.toString(QStringLiteral("yyyy-MM-dd")) + (offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QDate validUntil(const QDate &verified, int intervalYears)
{
    // Verified 2026-12-13 with a 4-year interval is valid until 2030-12-12.
    return verified.addYears(intervalYears).addDays(-1);
}

namespace {

/// "в точке 2", "в точках 1, 3".
QString atPoints(QList<int> points)
{
    // Sorting and removing duplicates lists each point once in ascending order: 3, 1, 3 gives "в
    // точках 1, 3".
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    QStringList numbers;
    for (const int p : points)
        numbers << QString::number(p);
    return (points.size() == 1 ? QStringLiteral("в точке ") : QStringLiteral("в точках ")) +
           numbers.join(QStringLiteral(", "));
}

} // namespace

QString reasonsText(const UnfitFindings &f)
{
    constexpr int MaxLength = 1024;
    QStringList parts;
    if (!f.outsideLimits.isEmpty())
        parts << QStringLiteral("основная погрешность вне допуска ") + atPoints(f.outsideLimits);
    if (!f.noReading.isEmpty())
        parts << QStringLiteral("нет результата измерения погрешности ") + atPoints(f.noReading);
    if (f.sensitivity)
        parts << QStringLiteral("порог чувствительности");
    if (f.creep)
        parts << QStringLiteral("самоход");
    if (f.register1)
        parts << QStringLiteral("счетное устройство");
    if (f.register2)
        parts << QStringLiteral("счетное устройство (тариф 2)");
    // The general sentence keeps text non-empty, so text[0] below is always in range.
    QString text = parts.isEmpty() ? QStringLiteral("несоответствие требованиям методики поверки")
                                   : parts.join(QStringLiteral("; "));
    text[0] = text[0].toUpper();
    // Text over 1024 characters keeps 1023 and gains an ellipsis, 1024 in all.
    if (text.size() > MaxLength)
        text = text.left(MaxLength - 1) + QChar(0x2026);
    return text;
}

} // namespace arshin
