/*
 * Keeps the register data of one meter type in TTipArshin, one row per type keyed by PPointerTip.
 * write() first vets the data through problems(), then has ensureTables add any missing tables to
 * an older file inside one write transaction. It then upserts the trimmed fields, or deletes the
 * row when every field is empty. read() returns all-empty data when the table or the row is
 * absent, and nullopt only when the query itself fails.
 */
#include "arshin/TypeRegister.h"

#include "arshin/Fields.h"
#include "arshin/LabData.h"
#include "common/Database.h"
#include "common/DatabaseInit.h"

#include <QSqlError>
#include <QSqlQuery>

namespace arshin {

QStringList TypeRegister::problems() const
{
    QStringList found;
    // Both fields may be empty (the last argument is false), so only over-long text yields a
    // sentence; the sentences are kept in field order.
    for (const QString &p : {fields::lengthProblem(caption::RegisterNumber, registerNumber, 32, false),
                             fields::lengthProblem(caption::Modification, modification, 128, false)})
        if (!p.isEmpty())
            found << p;
    // 0 means "not set" and passes; -1 or 51 adds the interval sentence.
    if (intervalYears < 0 || intervalYears > 50)
        found << QStringLiteral("%1: целое число от 1 до 50").arg(caption::Interval);
    return found;
}

namespace typeRegister {

namespace {

QString failure(const QString &why)
{
    // Every failure shown after a save starts with this prefix, so the user knows nothing was
    // kept.
    return QStringLiteral("Данные для ФГИС «Аршин» не сохранены: ") + why;
}

QString failure(const QSqlError &error)
{
    return failure(Database::engineMessage(error));
}

} // namespace

QString ensureTables(QSqlDatabase &db)
{
    const QStringList existing = db.tables();
    QStringList missing;
    bool tableMissing = false;
    // An index statement names no created table, so it is queued as is and runs only alongside a
    // missing table, relying on its IF NOT EXISTS.
    for (const QString &statement : DatabaseInit::registerStatements()) {
        const QString table = DatabaseInit::createdTable(statement);
        if (table.isEmpty())
            missing << statement; // an index, made when missing ("IF NOT EXISTS")
        else if (!existing.contains(table, Qt::CaseInsensitive)) {
            missing << statement;
            tableMissing = true;
        }
    }
    // When every table exists, nothing runs, so a file already set up is never written to here.
    if (!tableMissing)
        return {};
    // All statements share one transaction; any failure returns before commit, so they are not
    // committed.
    WriteTransaction transaction(db);
    if (!transaction.isActive())
        return failure(transaction.error());
    for (const QString &statement : missing) {
        QSqlQuery query(db);
        if (!query.exec(statement))
            return failure(query.lastError());
    }
    if (!transaction.commit())
        return failure(transaction.error());
    return {};
}

std::optional<TypeRegister> read(const QSqlDatabase &db, qint64 tip, QString *error)
{
    TypeRegister data;
    // Checked before querying, so a file without the table reads as nothing kept rather than as an
    // error.
    if (!db.tables().contains(QStringLiteral("TTipArshin"), Qt::CaseInsensitive))
        return data; // an older file: nothing kept for any type yet
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT PRegNumber, PInterval, PModification FROM TTipArshin WHERE PPointerTip = ?"));
    query.addBindValue(tip);
    if (!query.exec()) {
        if (error)
            *error = Database::engineMessage(query.lastError());
        return std::nullopt;
    }
    // No row leaves the defaults of empty texts and interval 0; a NULL PInterval also converts to
    // 0 through toInt.
    if (query.next()) {
        data.registerNumber = query.value(0).toString();
        data.intervalYears = query.value(1).toInt();
        data.modification = query.value(2).toString();
    }
    return data;
}

QString write(QSqlDatabase &db, qint64 tip, const TypeRegister &data)
{
    // Refused data never reaches the database; the sentences are shown one per line.
    if (const QStringList problems = data.problems(); !problems.isEmpty())
        return problems.join(QLatin1Char('\n'));
    if (QString error = ensureTables(db); !error.isEmpty())
        return error;
    QSqlQuery query(db);
    // Data equal to a default TypeRegister (empty texts, interval 0) removes the row instead of
    // keeping an empty one.
    if (data == TypeRegister{}) {
        query.prepare(QStringLiteral("DELETE FROM TTipArshin WHERE PPointerTip = ?"));
        query.addBindValue(tip);
    } else {
        // An upsert on PPointerTip: a new type gets a row, and an existing row has all three
        // values replaced.
        query.prepare(QStringLiteral("INSERT INTO TTipArshin (PPointerTip, PRegNumber, PInterval, PModification) "
                                     "VALUES (?, ?, ?, ?) ON CONFLICT (PPointerTip) DO UPDATE SET "
                                     "PRegNumber = excluded.PRegNumber, PInterval = excluded.PInterval, "
                                     "PModification = excluded.PModification"));
        query.addBindValue(tip);
        query.addBindValue(data.registerNumber.trimmed());
        // Interval 0 is stored as NULL, which read() turns back into 0.
        query.addBindValue(data.intervalYears > 0 ? QVariant(data.intervalYears) : QVariant());
        query.addBindValue(data.modification.trimmed());
    }
    return query.exec() ? QString() : failure(query.lastError());
}

} // namespace typeRegister

} // namespace arshin
