// The export of verification results from the archive into files of the state register's
// import format: which meters go (chosen runs or a date range, optionally only those never
// exported), which are skipped and why, the files (at most 5000 results each), and the record
// of which meter went into which file, kept only when every file is written.
#pragma once

#include "arshin/LabData.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace arshin {

/// Verification type: 1 primary, 2 periodic.
enum class VerificationType { Primary = 1, Periodic = 2 };

struct ExportOptions
{
    QList<qint64> runs;  ///< TMeasure.PIndex of the chosen runs; empty: every run of from..to
    QDate from, to;      ///< the runs' dates, both days included (used when `runs` is empty)
    VerificationType type = VerificationType::Primary;
    LabData lab;         ///< cipher, document, standard, owner, metrologist, conditions, marks
    QString additionalInfo;       ///< optional, written into every result
    bool onlyNotExported = false; ///< leave out meters already recorded as exported
    QString folder;      ///< where the files go (must exist)
    QDateTime now;       ///< names the files ("arshin_20261213_101500.xml") and the record
};

/// Why a meter stayed out of the files.
enum class SkipReason { NoSerial, NoVerdict, NoDate, NoRegisterNumber, NoInterval, AlreadyExported, Count };

/// "нет заводского номера", "нет итоговой оценки («Нет данных»)", "нет даты поверки", "у типа
/// счетчика нет номера в госреестре", "… не задан межповерочный интервал", "уже выгружены ранее".
QString skipText(SkipReason reason);

struct ExportSummary
{
    int fit = 0;                      ///< results written with "applicable"
    int unfit = 0;                    ///< results written with "inapplicable"
    int skipped[int(SkipReason::Count)] = {};
    QStringList files;                ///< the files written, in order
    QString error;                    ///< empty on success; else nothing written, nothing recorded

    int skippedTotal() const;
    /// The summary for the operator, in Russian, several lines: the files, how many fit,
    /// unfit and skipped with each reason.
    QString text() const;
};

/// Refusals before anything is read: the lab's data (LabData::problems), a folder that is
/// missing, a date range backwards. Empty when the export may run.
QStringList optionProblems(const ExportOptions &options);

/// Runs the export. Files are written whole or not at all; when any fails, those already
/// written go again, nothing is recorded and `error` says why.
ExportSummary exportResults(QSqlDatabase &db, const ExportOptions &options);

} // namespace arshin
