/*
 * Exports verification results from the archive database into the register's import files.
 * exportResults calls writeExport, which first refuses bad options through optionProblems. gather
 * then reads the meters in scope, either a list of runs or a date range built by scopeOf, together
 * with the failed error points of unfit meters from readUnfitPoints. Each usable row becomes an
 * ImportResult, and each unusable one is counted in the ExportSummary. The results are split into
 * files of ResultsPerFile each and written in order, and record stores which meter went into which
 * file only after all of them are on disk. A failure at any stage deletes the files already
 * written and zeroes the counts.
 */
#include "arshin/ArshinExport.h"

#include "arshin/ImportFile.h"
#include "arshin/TypeRegister.h"
#include "common/Database.h"
#include "common/LogCategories.h"
#include "common/SafeFile.h"
#include "common/Verdict.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace arshin {

// Gives the operator's text for each reason; SkipReason::Count only sizes the counter array and
// gets an empty string.
QString skipText(SkipReason reason)
{
    switch (reason) {
    case SkipReason::NoSerial: return QStringLiteral("нет заводского номера");
    case SkipReason::NoVerdict: return QStringLiteral("нет итоговой оценки («Нет данных»)");
    case SkipReason::NoDate: return QStringLiteral("нет даты поверки");
    case SkipReason::NoRegisterNumber: return QStringLiteral("у типа счетчика нет номера в госреестре");
    case SkipReason::NoInterval: return QStringLiteral("у типа счетчика не задан межповерочный интервал");
    case SkipReason::AlreadyExported: return QStringLiteral("уже выгружены ранее");
    case SkipReason::Count: break;
    }
    return {};
}

// Sums the per-reason counters; gather counts each skipped meter under exactly one reason, the
// first check it fails.
int ExportSummary::skippedTotal() const
{
    int total = 0;
    for (const int n : skipped)
        total += n;
    return total;
}

QString ExportSummary::text() const
{
    QStringList lines;
    // fit + unfit is the number of results written, so an export that wrote nothing, or failed and
    // was zeroed, reports no results.
    if (fit + unfit == 0)
        lines << QStringLiteral("Нет результатов для выгрузки.");
    else
        lines << QStringLiteral("Выгружено результатов: %1 (годных: %2, негодных: %3).").arg(fit + unfit).arg(fit).arg(unfit);
    if (!files.isEmpty()) {
        lines << (files.size() == 1 ? QStringLiteral("Файл:") : QStringLiteral("Файлы:"));
        for (const QString &file : files)
            lines << QStringLiteral("    ") + QDir::toNativeSeparators(file);
    }
    if (skippedTotal() > 0) {
        lines << QStringLiteral("Пропущено счетчиков: %1").arg(skippedTotal());
        // Reasons appear in the enum's order, and those with a zero count are left out: 3 meters
        // without a serial and none without a date give only the serial line.
        for (int r = 0; r < int(SkipReason::Count); ++r)
            if (skipped[r] > 0)
                lines << QStringLiteral("    %1: %2").arg(skipText(SkipReason(r))).arg(skipped[r]);
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList optionProblems(const ExportOptions &o)
{
    QStringList found = o.lab.problems();
    // The length is counted in QString units, so 1025 characters is refused before anything is
    // read.
    if (o.additionalInfo.size() > 1024)
        found << QStringLiteral("Дополнительные сведения: не более 1024 символов");
    // The period matters only when no runs were chosen; with runs, invalid or reversed dates are
    // ignored.
    if (o.runs.isEmpty()) {
        if (!o.from.isValid() || !o.to.isValid())
            found << QStringLiteral("Не задан период выгрузки");
        else if (o.from > o.to)
            found << QStringLiteral("Начало периода (%1) позже его конца (%2)")
                         .arg(o.from.toString(QStringLiteral("dd.MM.yyyy")), o.to.toString(QStringLiteral("dd.MM.yyyy")));
    }
    // The folder is checked for every export, because the files are written straight into it and
    // nothing here creates it.
    if (o.folder.isEmpty() || !QFileInfo(o.folder).isDir())
        found << QStringLiteral("Папка для файлов не найдена: %1").arg(QDir::toNativeSeparators(o.folder));
    return found;
}

namespace {

/// The scope of the export as a condition on TMeasure m, with its bound values.
struct Scope
{
    // SQL condition text on the alias m, inserted into each query with arg.
    QString where;
    // Values for the condition's ? placeholders, bound in order; empty for a list of runs.
    QVariantList values;
};

Scope scopeOf(const ExportOptions &o)
{
    // Chosen runs take priority over the date range.
    if (!o.runs.isEmpty()) {
        QStringList ids;
        for (const qint64 run : o.runs)
            ids << QString::number(run); // numbers only: nothing of the user's enters the text
        return {QStringLiteral("m.PIndex IN (%1)").arg(ids.join(QLatin1Char(','))), {}};
    }
    // The end bound is midnight after `to` and is exclusive, so both days are included whole:
    // 01.03 to 31.03 selects PDate from 01.03 00:00 up to, but not including, 01.04 00:00.
    return {QStringLiteral("m.PDate >= ? AND m.PDate < ?"),
            {Database::dateTimeText(QDateTime(o.from, QTime(0, 0))),
             Database::dateTimeText(QDateTime(o.to.addDays(1), QTime(0, 0)))}};
}

bool run(QSqlQuery &query, const QString &sql, const QVariantList &values, QString *error)
{
    // Forward-only, because callers read each row once, in order.
    query.setForwardOnly(true);
    // A failed prepare and a failed exec both put the engine's message in *error and return false,
    // so error must not be null.
    if (!query.prepare(sql)) {
        *error = Database::engineMessage(query.lastError());
        return false;
    }
    // Values are bound positionally, matching the order of the ? placeholders in sql.
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        *error = Database::engineMessage(query.lastError());
        return false;
    }
    return true;
}

/// The error points of the unfit meters in scope that failed, by TPositionCH.PIndex.
bool readUnfitPoints(QSqlDatabase &db, const Scope &scope, QHash<qint64, UnfitFindings> *findings, QString *error)
{
    // Only positions whose total verdict is NotFit are read, so fit meters never get entries in
    // findings.
    QSqlQuery query(db);
    if (!run(query,
             QStringLiteral("SELECT r.PSecIndex, r.PPointNumber, r.PMeasure, r.PMeasureMin, r.PMeasureMax "
                            "FROM TResult r JOIN TPositionCH p ON p.PIndex = r.PSecIndex "
                            "JOIN TMeasure m ON m.PIndex = p.PSecIndex WHERE %1 AND p.PTotal = %2")
                 .arg(scope.where)
                 .arg(int(verdict::Total::NotFit)),
             scope.values, error))
        return false;
    while (query.next()) {
        const QVariant measure = query.value(2);
        const std::optional<double> mean = measure.isNull() ? std::nullopt : std::optional<double>(measure.toDouble());
        // Points that verdict::pointPasses accepts are dropped, and only the rest are recorded by
        // their point number.
        if (verdict::pointPasses(mean, query.value(3).toDouble(), query.value(4).toDouble()))
            continue;
        // Keyed by r.PSecIndex, the TPositionCH index, and operator[] creates the entry on the
        // first failure. A NULL measure goes to noReading; a present reading outside the limits
        // goes to outsideLimits.
        UnfitFindings &f = (*findings)[query.value(0).toLongLong()];
        (mean ? f.outsideLimits : f.noReading) << query.value(1).toInt();
    }
    return true;
}

int offsetOn(const QDate &date, const QTime &time)
{
    // The local zone's offset from UTC, in seconds, at that date and time; it is used for a date
    // that has no stored time.
    return QDateTime(date, time).offsetFromUtc();
}

/// Gathers the results to write, counting the meters skipped.
bool gather(QSqlDatabase &db, const ExportOptions &o, QList<ImportResult> *results, ExportSummary *summary)
{
    // Both queries use the same scope, so the unfit points read first match the meters read next.
    const Scope scope = scopeOf(o);
    QHash<qint64, UnfitFindings> findings;
    if (!readUnfitPoints(db, scope, &findings, &summary->error))
        return false;

    QSqlQuery query(db);
    // LEFT JOIN keeps meters whose type has no TTip or TTipArshin row; their null register number
    // reads as empty, so they are skipped. ORDER BY fixes the order of results in the files.
    // Column 13 says whether TArshinExport already holds the position.
    if (!run(query,
             QStringLiteral("SELECT p.PIndex, p.PNumber, p.PTotal, p.PSensitivity, p.PSamochod, p.PCountDevice, "
                            "p.PCountDevice1, m.PDate, t.PTip, t.PIdentificator, g.PRegNumber, g.PInterval, "
                            "g.PModification, EXISTS (SELECT 1 FROM TArshinExport e WHERE e.PPositionCH = p.PIndex) "
                            "FROM TPositionCH p JOIN TMeasure m ON m.PIndex = p.PSecIndex "
                            "LEFT JOIN TTip t ON t.PIndex = m.PPointerTip "
                            "LEFT JOIN TTipArshin g ON g.PPointerTip = m.PPointerTip "
                            "WHERE %1 ORDER BY m.PDate, m.PIndex, p.PPositionStend, p.PPositionCh")
                 .arg(scope.where),
             scope.values, &summary->error))
        return false;

    // Each meter is counted under the first check below that it fails and is then left out.
    const auto skip = [summary](SkipReason r) { ++summary->skipped[int(r)]; };
    while (query.next()) {
        const qint64 position = query.value(0).toLongLong();
        const QString serial = query.value(1).toString().trimmed();
        const int total = query.value(2).toInt();
        const QString registerNumber = query.value(10).toString().trimmed();
        const int interval = query.value(11).toInt();
        // Only with onlyNotExported; otherwise a meter already exported is written again.
        if (o.onlyNotExported && query.value(13).toBool()) {
            skip(SkipReason::AlreadyExported);
            continue;
        }
        if (serial.isEmpty()) {
            skip(SkipReason::NoSerial);
            continue;
        }
        // Any stored total other than Fit or NotFit counts as no verdict.
        if (total != int(verdict::Total::Fit) && total != int(verdict::Total::NotFit)) {
            skip(SkipReason::NoVerdict);
            continue;
        }
        // Column 7 is the run's date, and a text that does not parse skips the meter.
        const std::optional<QDateTime> saved = Database::parseDateTimeText(query.value(7).toString());
        if (!saved) {
            skip(SkipReason::NoDate);
            continue;
        }
        if (registerNumber.isEmpty()) {
            skip(SkipReason::NoRegisterNumber);
            continue;
        }
        const bool fit = total == int(verdict::Total::Fit);
        // Only fit meters get a validDate, so only they need an interval; an unfit meter without
        // an interval is still written.
        if (fit && interval <= 0) {
            skip(SkipReason::NoInterval);
            continue;
        }

        ImportResult r;
        r.position = position;
        r.mitypeNumber = registerNumber;
        r.manufactureNum = serial;
        // Falls back twice: the TTipArshin modification, then the type name and identificator
        // joined by a space and cut to 128 characters, then the register number. The result is
        // never empty: name "A" with an empty identificator gives "A".
        r.modification = query.value(12).toString().trimmed();
        if (r.modification.isEmpty())
            r.modification = (query.value(8).toString().trimmed() + QLatin1Char(' ') + query.value(9).toString().trimmed())
                                 .trimmed()
                                 .left(128);
        if (r.modification.isEmpty())
            r.modification = registerNumber;
        r.signCipher = o.lab.signCipher;
        r.owner = o.lab.owner;
        r.vrfDate = saved->date();
        // The offset comes from the stored date and time as parsed, so vrfDate carries the offset
        // in force that day.
        r.vrfOffset = saved->offsetFromUtc();
        r.type = int(o.type);
        r.applicable = fit;
        if (fit) {
            // validUntil gives the last valid day, and its offset is taken at midday of that day
            // in the local zone.
            r.validDate = validUntil(r.vrfDate, interval);
            r.validOffset = offsetOn(*r.validDate, QTime(12, 0));
            r.signPass = o.lab.signPass;
            r.signMi = o.lab.signMi;
            ++summary->fit;
        } else {
            // value() gives empty findings when no point failed, leaving reasonsText to rely on
            // the special tests or its general sentence.
            UnfitFindings f = findings.value(position);
            // Columns 3 to 6 hold the sensitivity test, the creep test and the two register tests.
            f.sensitivity = verdict::specialFailed(verdict::Special::Sensitivity, query.value(3).toInt());
            f.creep = verdict::specialFailed(verdict::Special::Creep, query.value(4).toInt());
            f.register1 = verdict::specialFailed(verdict::Special::Register1, query.value(5).toInt());
            f.register2 = verdict::specialFailed(verdict::Special::Register2, query.value(6).toInt());
            r.reasons = reasonsText(f);
            ++summary->unfit;
        }
        r.docTitle = o.lab.docTitle;
        r.metrologist = o.lab.metrologist;
        r.etalonNumber = o.lab.etalonNumber;
        r.conditions = o.lab.conditions;
        r.additionalInfo = o.additionalInfo;
        results->append(r);
    }
    return true;
}

/// Which meter went into which file, in one transaction.
QString record(QSqlDatabase &db, const QList<ImportResult> &results, const QStringList &names, const QDateTime &now)
{
    // All inserts share one write transaction, and commit is reached only when every insert has
    // succeeded.
    WriteTransaction transaction(db);
    if (!transaction.isActive())
        return transaction.error();
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO TArshinExport (PPositionCH, PFile, PDate) VALUES (?, ?, ?)")))
        return Database::engineMessage(insert.lastError());
    // One timestamp for every row of this export.
    const QString when = Database::dateTimeText(now);
    // Results were cut into files by ResultsPerFile in order, so result i went into file i /
    // ResultsPerFile: with 5000 a file, result 5000 is in names[1].
    for (qsizetype i = 0; i < results.size(); ++i) {
        insert.bindValue(0, results[i].position);
        insert.bindValue(1, names[i / ResultsPerFile]);
        insert.bindValue(2, when);
        if (!insert.exec())
            return Database::engineMessage(insert.lastError());
    }
    return transaction.commit() ? QString() : transaction.error();
}

// Removal results are not checked; this only clears the files of a failed export.
void removeAll(const QStringList &paths)
{
    for (const QString &path : paths)
        QFile::remove(path);
}

/// The export itself; exportResults adds its line in the service log.
ExportSummary writeExport(QSqlDatabase &db, const ExportOptions &o)
{
    ExportSummary summary;
    // Options are checked before any table is ensured or anything is read.
    if (const QStringList problems = optionProblems(o); !problems.isEmpty()) {
        summary.error = problems.join(QLatin1Char('\n'));
        return summary;
    }
    if (QString error = typeRegister::ensureTables(db); !error.isEmpty()) {
        summary.error = error;
        return summary;
    }
    QList<ImportResult> results;
    if (!gather(db, o, &results, &summary)) {
        // Keeps gather's message behind a prefix and drops the counts, since nothing will be
        // written.
        summary.error = QStringLiteral("Результаты не прочитаны из архива: ") + summary.error;
        summary.fit = summary.unfit = 0;
        return summary;
    }

    // File names are derived from o.now, to the second. A name already present in the folder makes
    // the export fail rather than overwrite the file.
    const QString base = QStringLiteral("arshin_") + o.now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // No results give no names, so no file is written, record inserts nothing, and the summary
    // lists no files.
    const QStringList names = importFileNames(base, results.size());
    const QDir folder(o.folder);
    QStringList written;
    for (qsizetype part = 0; part < names.size(); ++part) {
        const QString path = folder.absoluteFilePath(names[part]);
        files::SafeFile file(path);
        // Part p carries results p*5000 to p*5000+4999, the same split that record relies on.
        const QByteArray bytes = importDocument(results.mid(part * ResultsPerFile, ResultsPerFile));
        // A file of that name is never replaced: it may be one already uploaded.
        if (!file.open() || file.device().write(bytes) != bytes.size() || !file.commitNew()) {
            removeAll(written);
            // An empty file error is taken to mean that the file already existed.
            summary.error = file.error().isEmpty() ? QStringLiteral("Файл %1 уже есть").arg(QDir::toNativeSeparators(path))
                                                   : file.error();
            summary.fit = summary.unfit = 0;
            return summary;
        }
        written << path;
    }
    // Recording comes after every file is written, so the database never names a file that is not
    // on disk.
    if (QString error = record(db, results, names, o.now); !error.isEmpty()) {
        removeAll(written);
        summary.error = QStringLiteral("Выгрузка не записана в базу данных, файлы удалены: ") + error;
        summary.fit = summary.unfit = 0;
        return summary;
    }
    // Files are set only on full success; fit and unfit were already counted in gather.
    summary.files = written;
    return summary;
}

} // namespace

ExportSummary exportResults(QSqlDatabase &db, const ExportOptions &o)
{
    // Logs one line either way, info with the counts and files or a warning with the error, and
    // returns the summary unchanged.
    const ExportSummary summary = writeExport(db, o);
    if (summary.error.isEmpty())
        qCInfo(logExport).noquote() << QStringLiteral("Выгрузка в ФГИС «Аршин»: годных %1, негодных %2, пропущено %3; %4")
                                           .arg(summary.fit)
                                           .arg(summary.unfit)
                                           .arg(summary.skippedTotal())
                                           .arg(summary.files.isEmpty() ? QStringLiteral("файлов нет")
                                                                        : summary.files.join(QStringLiteral(", ")));
    else
        qCWarning(logExport).noquote() << QStringLiteral("Выгрузка в ФГИС «Аршин» не выполнена: ") + summary.error;
    return summary;
}

} // namespace arshin
