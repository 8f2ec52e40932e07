// One verification result as the register's import format carries it, and the words of an
// unfit meter's reasons composed from what the archive keeps about it.
#pragma once

#include "arshin/LabData.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace arshin {

struct ImportResult
{
    qint64 position = 0;        ///< TPositionCH.PIndex, for the record of exports
    QString mitypeNumber;       ///< the type's number in the register
    QString manufactureNum;     ///< the meter's serial number
    QString modification;
    QString signCipher;
    QString owner;
    QDate vrfDate;
    int vrfOffset = 0;          ///< the local zone's offset from UTC on vrfDate, seconds
    std::optional<QDate> validDate; ///< only for a fit meter
    int validOffset = 0;
    int type = 1;               ///< 1 primary, 2 periodic
    bool applicable = false;    ///< fit: signPass and signMi; unfit: reasons
    bool signPass = false, signMi = false;
    QString reasons;
    QString docTitle;
    QString metrologist;        ///< optional
    QString etalonNumber;
    Conditions conditions;
    QString additionalInfo;     ///< optional
};

/// An xs:date with its zone: "2026-12-13+03:00".
QString dateText(const QDate &date, int offsetSeconds);

/// The last day a fit meter's verification is valid: the verification date plus the interval,
/// less one day.
QDate validUntil(const QDate &verified, int intervalYears);

/// What made a meter unfit, as the archive shows it.
struct UnfitFindings
{
    QList<int> outsideLimits; ///< error points (their numbers in the test) outside the limits
    QList<int> noReading;     ///< error points carried out without a reading
    bool sensitivity = false, creep = false, register1 = false, register2 = false;
};

/// The reasons in plain Russian, most important first, each named once: "Основная
/// погрешность вне допуска в точках 1, 3; самоход". A meter judged unfit with nothing found
/// gets a general sentence. At most 1024 characters.
QString reasonsText(const UnfitFindings &findings);

} // namespace arshin
