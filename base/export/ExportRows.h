// The rows of an export's statement as the file formats need them: each column's kind and
// width learnt from the declared type of the column it comes from and from the values
// themselves (SQLite keeps any value in any column), then the values read again in that
// kind. Nothing is held in memory beyond one row, so a whole archive can be exported. Both
// readings are one read transaction on a connection of their own, so they see the same rows
// whatever the controller saves meanwhile, and the program's connection stays free.
#pragma once

#include "base/export/ExportSource.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace base {

/// A stored date and time (2026-12-11T10:00:00.000) as a value without a time zone; nothing
/// for any other text. Stored texts are local times; looking the zone up for each of a whole
/// archive's would cost more than the export itself.
std::optional<QDateTime> storedDateTime(const QString &text);
/// The stored text of such a value.
QString storedDateTimeText(const QDateTime &when);

/// What a column holds, as the table formats know it.
enum class FieldKind { Text, Integer, Real, Flag, DateTime };

struct ExportColumn
{
    QString name;     ///< as the statement names it ("PDate" for "TMeasure.PDate")
    FieldKind kind = FieldKind::Text;
    /// Text: the longest value in characters of its DOS form (a "…" takes three there), at
    /// least the declared length (VARCHAR(20));
    /// Integer: digits and sign of the longest value, at least what the declared type holds;
    /// Real: characters of the longest value written with '.' and `decimals` decimals.
    int width = 0;
    int decimals = 0;   ///< Real: the decimals the values need (at most 15)
    qint64 minimum = 0; ///< Integer: the smallest and largest value (0 without values)
    qint64 maximum = 0;
    bool smallInteger = false; ///< Integer: declared as a 16-bit or 8-bit number
};

/// A connection of its own on the program's database for one export, removed when it goes.
class ExportConnection
{
public:
    explicit ExportConnection(const QSqlDatabase &db);
    ~ExportConnection();
    ExportConnection(const ExportConnection &) = delete;
    ExportConnection &operator=(const ExportConnection &) = delete;

    /// Empty, or the engine's message.
    QString open();
    QSqlDatabase &db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

class ExportRows
{
public:
    ExportRows(const QSqlDatabase &db, ExportSource source) : m_connection(db), m_source(std::move(source)) {}
    ~ExportRows();
    ExportRows(const ExportRows &) = delete;
    ExportRows &operator=(const ExportRows &) = delete;

    /// Runs the statement once to learn its columns. Empty, or the engine's message.
    QString scan();
    const QList<ExportColumn> &columns() const { return m_columns; }

    /// Runs it again and hands each row to `row`, values in their column's kind: NULL as a
    /// null QVariant, Text as QString, Integer as qlonglong, Real as double, Flag as bool,
    /// DateTime as QDateTime (the stored local date and time as they read, kept as UTC so
    /// that no time zone is looked up for them). `row` returns an empty text to go on, or
    /// why it cannot, which ends the reading and is returned.
    QString forEach(const std::function<QString(const QVariantList &row)> &row) const;
    /// The rows the last forEach handed on (for the log's count of an export).
    qint64 handed() const { return m_handed; }

private:
    mutable ExportConnection m_connection;
    bool m_reading = false; ///< the read transaction is open
    ExportSource m_source;
    QList<ExportColumn> m_columns;
    mutable qint64 m_handed = 0;
};

} // namespace base
