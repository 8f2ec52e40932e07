/*
 * Learns each result column's kind and width in a first pass over the export statement, then reads
 * the rows again and converts each value to that kind. scan opens a cloned connection and begins a
 * read transaction, which the destructor rolls back. It then feeds every value to a per-column
 * Seen, and columnOf weighs what was seen against the declared type. forEach must follow scan,
 * because valueAs converts by the kinds in m_columns. A date and time is recognised only in the
 * exact stored text form.
 */
#include "base/export/ExportRows.h"

#include "base/export/DosText.h"
#include "common/Database.h"
#include "common/SqlDialect.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace base {

namespace {

/// What the column a result column comes from was declared as ("VARCHAR(20)", "TINYINT").
struct Declared
{
    FieldKind kind = FieldKind::Text;
    bool known = false; ///< false: an expression, or a type that says nothing (NUMERIC)
    int width = 0;      ///< Text: its length; Integer: the characters of its widest value
    bool small = false; ///< Integer: 8 or 16 bits
};

// Tests are tried in order on the upper-cased type, so "DATETIME" is a date before "INT" is looked
// for. "VARCHAR(20)" gives Text of width 20, while "TEXT" without a length gives width 0. An empty
// type (an expression) falls to the default, whose known is false.
Declared declared(const QByteArray &type)
{
    const QByteArray t = type.trimmed().toUpper();
    if (t.startsWith("BOOL"))
        return {FieldKind::Flag, true, 1, false};
    if (t.contains("DATE") || t.contains("TIME"))
        return {FieldKind::DateTime, true, 23, false};
    if (t.contains("INT")) {
        if (t.startsWith("TINYINT"))
            return {FieldKind::Integer, true, 3, true}; // a code 0..255
        if (t.startsWith("SMALLINT"))
            return {FieldKind::Integer, true, 6, true}; // -32768
        return {FieldKind::Integer, true, 11, false};   // -2147483648
    }
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT")) {
        const qsizetype open = t.indexOf('('), close = t.indexOf(')');
        // A length that is not a number reads as 0.
        const int length = open >= 0 && close > open ? t.mid(open + 1, close - open - 1).trimmed().toInt() : 0;
        return {FieldKind::Text, true, length, false};
    }
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB"))
        return {FieldKind::Real, true, 0, false};
    return {};
}

/// The declared types of the result's columns: the file's engine tells them; the server's are
/// told back into the schema's words. Empty for an expression.
QList<QByteArray> declaredTypes(const QSqlQuery &q, int count)
{
    // Entries left empty turn into an unknown Text in declared().
    QList<QByteArray> types(count);
    if (dialect::onServer(q.driver())) {
        const QSqlRecord record = q.record();
        for (int i = 0; i < count; ++i)
            types[i] = dialect::schemaType(record.field(i)).toLatin1();
        return types;
    }
    // The SQLite statement is reached through the driver's result handle. If the handle's type
    // name is anything else, every type stays empty. sqlite3_column_decltype gives null for an
    // expression column, which leaves its entry empty.
    const QVariant handle = q.result()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return types;
    sqlite3_stmt *statement = *static_cast<sqlite3_stmt *const *>(handle.constData());
    for (int i = 0; statement && i < count; ++i)
        if (const char *type = sqlite3_column_decltype(statement, i))
            types[i] = type;
    return types;
}

bool isInteger(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

/// What the values of a column turned out to be.
struct Seen
{
    bool dateColumn = false; ///< declared as a date and time: its texts are checked for the form
    bool integer = false, real = false, text = false;
    bool nonFlag = false; ///< a value other than 0 and 1
    bool nonDate = false; ///< a value that is not a stored date and time
    int textLength = 0, integerLength = 0, decimals = 0;
    qint64 minimum = 0, maximum = 0;

    // A null changes nothing. The first integer sets both minimum and maximum to itself, and later
    // ones widen them. A Bool counts as an integer, 0 or 1.
    void add(const QVariant &v)
    {
        if (v.isNull())
            return;
        if (isInteger(v)) {
            const qint64 n = v.toLongLong();
            minimum = integer ? std::min(minimum, n) : n;
            maximum = integer ? std::max(maximum, n) : n;
            integer = true;
            nonFlag |= n != 0 && n != 1;
            nonDate = true;
            // The length includes the sign: -32768 gives 6.
            integerLength = std::max(integerLength, int(QString::number(n).size()));
            textLength = std::max(textLength, int(QString::number(n).size()));
        } else if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
            const double d = v.toDouble();
            real = true;
            nonFlag = nonDate = true;
            // The fewest decimals that give the stored double back (57.7, not the binary
            // 57.700000000000003), at most fifteen.
            const QString fixed = QString::number(d, 'f', QLocale::FloatingPointShortest);
            const qsizetype point = fixed.indexOf(u'.');
            integerLength = std::max(integerLength, int(point < 0 ? fixed.size() : point));
            // For 57.7, fixed is "57.7", point is 2, integerLength is 2 and decimals is 1. A value
            // with no '.' in its fixed form counts wholly as integer digits, with no decimals.
            decimals = std::max(decimals, point < 0 ? 0 : std::min(15, int(fixed.size() - point - 1)));
            // A text field takes the value as it is written there.
            textLength = std::max(textLength, int(v.toString().size()));
        } else {
            const QString s = v.toString();
            text = true;
            nonFlag = true;
            // dateColumn is set before any value is added. A text in a column not declared as a
            // date, or one not in the stored form, rules the date kind out.
            nonDate |= !dateColumn || !storedDateTime(s).has_value();
            textLength = std::max(textLength, dos::width(s));
        }
    }
};

// A declared date or flag kind holds only when no value contradicts it. Otherwise any text makes
// the column Text, any double or an integer in a REAL column makes it Real, and plain integers
// make it Integer. A BOOL column holding 0, 1 and 2 becomes Integer. With no values at all, the
// declared kind is used if known, else Text.
ExportColumn columnOf(const QString &name, const Declared &d, const Seen &seen)
{
    ExportColumn c;
    c.name = name;
    const bool anyValue = seen.integer || seen.real || seen.text;
    if (d.kind == FieldKind::DateTime && !seen.nonDate)
        c.kind = FieldKind::DateTime;
    else if (d.kind == FieldKind::Flag && !seen.nonFlag)
        c.kind = FieldKind::Flag;
    else if (seen.text)
        c.kind = FieldKind::Text;
    else if (seen.real || (seen.integer && d.kind == FieldKind::Real))
        c.kind = FieldKind::Real;
    else if (seen.integer)
        c.kind = FieldKind::Integer;
    else
        c.kind = d.known ? d.kind : FieldKind::Text;

    switch (c.kind) {
    case FieldKind::Text:
        // Width is at least 1 and at least the declared length: VARCHAR(20) with a longest value
        // of 5 gives 20.
        c.width = std::max({d.kind == FieldKind::Text ? d.width : 0, seen.textLength, 1});
        break;
    case FieldKind::Integer:
        // A declared SMALLINT keeps width 6 even when every value is one digit.
        c.width = std::max({d.kind == FieldKind::Integer ? d.width : 0, seen.integerLength, 1});
        c.minimum = seen.minimum;
        c.maximum = seen.maximum;
        c.smallInteger = d.small;
        break;
    case FieldKind::Real:
        if (!anyValue) { // nothing to learn from: room for what a bench measures
            c.width = 19;
            c.decimals = 6;
        } else {
            c.decimals = seen.decimals;
            // The sign is already inside integerLength. 57.7 gives 2 + 1 + 1 = 4, and integers
            // alone in a REAL column give their integerLength with no point.
            c.width = std::max(seen.integerLength, 1) + (c.decimals > 0 ? 1 + c.decimals : 0);
        }
        break;
    case FieldKind::Flag:
        c.width = 1;
        break;
    case FieldKind::DateTime:
        c.width = 23; // the stored form, 2026-12-11T10:00:00.000
        break;
    }
    return c;
}

// Converts by the column's kind alone. A text that fails storedDateTime in a DateTime column
// becomes null rather than an invalid date.
QVariant valueAs(const QVariant &v, FieldKind kind)
{
    if (v.isNull())
        return {};
    switch (kind) {
    case FieldKind::Text:
        return v.toString();
    case FieldKind::Integer:
        return v.toLongLong();
    case FieldKind::Real:
        return v.toDouble();
    case FieldKind::Flag:
        // Any nonzero value is true.
        return v.toLongLong() != 0;
    case FieldKind::DateTime:
        if (const auto when = storedDateTime(v.toString()))
            return *when;
        return {};
    }
    return {};
}

/// The source's statement run forward only, its values bound.
QString run(QSqlQuery &q, const ExportSource &source)
{
    // Forward-only reading lets the engine hand rows on without the query keeping them for going
    // back.
    q.setForwardOnly(true);
    if (!q.prepare(source.statement()))
        return Database::engineMessage(q.lastError());
    // Values are bound by position, in order, to the '?'s of the from part.
    for (const QVariant &v : source.values)
        q.addBindValue(v);
    if (!q.exec())
        return Database::engineMessage(q.lastError());
    return {};
}

} // namespace

// Each '0' in Form must be a digit, and every other character must match exactly. QDate and QTime
// then reject impossible values, so "2026-02-30T10:00:00.000" gives nothing.
std::optional<QDateTime> storedDateTime(const QString &text)
{
    // yyyy-MM-ddTHH:mm:ss.zzz, each field its full width.
    static constexpr char Form[] = "0000-00-00T00:00:00.000";
    if (text.size() != 23)
        return std::nullopt;
    for (int i = 0; i < 23; ++i) {
        const char16_t c = text[i].unicode();
        if (Form[i] == '0' ? (c < u'0' || c > u'9') : c != char16_t(Form[i]))
            return std::nullopt;
    }
    const auto number = [&text](int from, int length) { return QStringView(text).mid(from, length).toInt(); };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// Every field is zero-padded to its full width, so for a four-digit year the result passes
// storedDateTime.
QString storedDateTimeText(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(t.msec(), 3, 10, QLatin1Char('0'));
}

ExportConnection::ExportConnection(const QSqlDatabase &db)
{
    // The counter makes each clone's name unique, so two exports from one connection do not
    // collide, and the destructor can remove exactly this one.
    static int serial = 0;
    m_name = QStringLiteral("%1-export-%2").arg(db.connectionName()).arg(++serial);
    m_db = QSqlDatabase::cloneDatabase(db, m_name);
}

ExportConnection::~ExportConnection()
{
    // The connection is closed and this handle dropped before removeDatabase, so no QSqlDatabase
    // still refers to the name when it is removed.
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QString ExportConnection::open()
{
    // A second scan reuses the open connection without setting it up again.
    if (m_db.isOpen())
        return {};
    if (!m_db.open())
        return Database::engineMessage(m_db.lastError());
    return Database::setUpConnection(m_db);
}

ExportRows::~ExportRows()
{
    // Ends the transaction begun in scan. Nothing was written, so nothing is undone.
    if (m_reading)
        QSqlQuery(m_connection.db()).exec(QStringLiteral("ROLLBACK")); // it only read
}

QString ExportRows::scan()
{
    // Cleared first so that a failed scan leaves no columns.
    m_columns.clear();
    if (QString failure = m_connection.open(); !failure.isEmpty())
        return failure;
    // BEGIN runs only once, so a repeated scan and the later forEach stay in the same transaction.
    if (!m_reading) {
        QSqlQuery begin(m_connection.db());
        if (!begin.exec(QStringLiteral("BEGIN")))
            return Database::engineMessage(begin.lastError());
        m_reading = true;
    }
    QSqlQuery q(m_connection.db());
    if (QString failure = run(q, m_source); !failure.isEmpty())
        return failure;
    const QSqlRecord record = q.record();
    const QList<QByteArray> types = declaredTypes(q, record.count());
    QList<Seen> seen(record.count());
    // Must come before any add, which consults dateColumn for text values.
    for (int i = 0; i < record.count(); ++i)
        seen[i].dateColumn = declared(types[i]).kind == FieldKind::DateTime;
    while (q.next())
        for (int i = 0; i < record.count(); ++i)
            seen[i].add(q.value(i));
    // next() also returns false on an error, and lastError tells that apart from the end of the
    // rows.
    if (q.lastError().isValid())
        return Database::engineMessage(q.lastError());
    for (int i = 0; i < record.count(); ++i)
        m_columns << columnOf(dialect::fieldName(q.driver(), record.fieldName(i)), declared(types[i]), seen[i]);
    return {};
}

QString ExportRows::forEach(const std::function<QString(const QVariantList &row)> &row) const
{
    QSqlQuery q(m_connection.db());
    if (QString failure = run(q, m_source); !failure.isEmpty())
        return failure;
    // One list is reused for every row: row gets it by const reference, and it is overwritten for
    // the next row.
    QVariantList values(m_columns.size());
    // Counts only the rows row accepted. When row refuses one, the count stops at the rows before
    // it.
    m_handed = 0;
    while (q.next()) {
        for (int i = 0; i < m_columns.size(); ++i)
            values[i] = valueAs(q.value(i), m_columns[i].kind);
        if (QString failure = row(values); !failure.isEmpty())
            return failure;
        ++m_handed;
    }
    if (q.lastError().isValid())
        return Database::engineMessage(q.lastError());
    return {};
}

} // namespace base
