/*
 * Implements the model-independent parts shared by datasets: field lookup by name, navigation
 * through the current row, finding a row by key, and regaining the position after a re-read. It
 * also keeps the state and error bookkeeping with their signals, and offers helpers that turn
 * stored values into grid text and sort strings into ORDER BY lists. All navigation goes through
 * setCurrentRow, which asks the subclass's fetchTo to read as far as the target row, so a lazily
 * read dataset grows on demand. setCurrent and setState emit the signals the windows follow.
 */
#include "base/data/DataSet.h"

#include "common/Database.h"

#include <QLocale>
#include <QRegularExpression>

#include <limits>

namespace base {

DataSet::DataSet(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

int DataSet::fieldIndex(const QString &name) const
{
    const QStringList names = fieldNames();
    // This is a linear, case-insensitive scan, so "pindex" finds "PIndex".
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool DataSet::setCurrentRow(int row)
{
    if (row < 0 || !fetchTo(row))
        return false;
    // Asking for the row that is already current emits nothing here. restorePosition calls
    // setCurrent directly so that a signal is still sent.
    if (row != m_current)
        setCurrent(row);
    return true;
}

bool DataSet::next()
{
    // Without a current row (-1), next fails instead of jumping to row 0.
    return m_current >= 0 && setCurrentRow(m_current + 1);
}

bool DataSet::last()
{
    // Asking for the largest row makes a lazy dataset read everything it has. The result is
    // ignored, and the row count decides instead.
    fetchTo(std::numeric_limits<int>::max());
    return rowCount() > 0 && setCurrentRow(rowCount() - 1);
}

int DataSet::find(const QString &field, const QVariant &key, int from) const
{
    if (key.isNull() || fieldIndex(field) < 0)
        return -1;
    // A negative start is clamped, so the scan begins at the first row.
    for (int row = std::max(from, 0); row < rowCount(); ++row) {
        // Keys come back as 64-bit integers while callers pass ints or doubles.
        const QVariant v = value(row, field);
        // Comparing across numeric types lets an int 42 passed by a caller match a stored qint64
        // 42.
        if (!v.isNull() && QVariant::compare(v, key) == QPartialOrdering::Equivalent)
            return row;
    }
    return -1;
}

bool DataSet::locate(const QString &field, const QVariant &key)
{
    const int row = find(field, key);
    return row >= 0 && setCurrentRow(row);
}

void DataSet::restorePosition(const QVariant &key, int oldRow)
{
    // Rows read beyond the old current row while looking for it, never further.
    constexpr int SearchAhead = 256;
    // Example: with oldRow 10 and the key not among the rows read, the loop reads one row at a
    // time and searches only the new ones. It stops once more than 266 rows are read or the table
    // ends.
    int row = find(m_keyField, key);
    for (int searched = rowCount();
         row < 0 && !key.isNull() && rowCount() <= std::max(oldRow, 0) + SearchAhead && fetchTo(rowCount());
         searched = rowCount())
        row = find(m_keyField, key, searched); // only the rows just read
    // With the key gone, the old position is used, clamped to the last row. For example, an old
    // row of 50 with 30 rows left gives row 29.
    if (row < 0 && oldRow >= 0) {
        fetchTo(oldRow);
        row = std::min(oldRow, rowCount() - 1);
    }
    // With no key and no old row, the first row is chosen. An empty dataset ends with -1, meaning
    // no current row.
    if (row < 0 && !isEmpty())
        row = 0;
    setCurrent(row); // also when it is the same row: the details read again
}

void DataSet::setCurrent(int row)
{
    m_current = row;
    emit currentRowChanged(row);
}

void DataSet::setState(State state)
{
    // A repeated state emits nothing, so listeners react only to real transitions.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void DataSet::reportError(const QString &message)
{
    // The message is stored before the signal, so a slot can already read it through errorText().
    m_error = message;
    emit databaseError(message);
}

QString displayText(const QVariant &value, bool dateTime)
{
    if (value.isNull())
        return {};
    const QLocale locale;
    if (dateTime) {
        // Text that does not parse as a date and time is shown as stored.
        if (const auto when = Database::parseDateTimeText(value.toString()))
            return locale.toString(*when, locale.dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm:ss"));
        return value.toString();
    }
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Never in exponent form ("1E+05", "5E-04"): people read, print and type these.
        return locale.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return locale.toString(value.toLongLong());
    case QMetaType::Bool:
        // These are fixed words and are not translated by the locale.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QString DataSet::checkedOrderBy(const QString &sort, bool checkFields)
{
    QString error;
    const QString orderBy = orderByList(sort, &error);
    if (orderBy.isEmpty()) {
        setErrorText(error);
        return {};
    }
    // A field the dataset does not have is refused before anything is read again.
    if (checkFields)
        for (const QString &item : orderBy.split(QStringLiteral(", ")))
            if (const QString field = item.section(QLatin1Char(' '), 0, 0); fieldIndex(field) < 0) {
                // Only the error text is set here. No databaseError is emitted, because this is
                // not a user's failed operation.
                setErrorText(QStringLiteral("no such field: %1").arg(field));
                return {};
            }
    return orderBy;
}

bool isPlainIdentifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

QString orderByList(const QString &sort, QString *error)
{
    QStringList items;
    for (const QString &item : sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // simplified() collapses spaces, so " PDate   desc " becomes the words PDate and desc.
        const QStringList words = item.simplified().split(QLatin1Char(' '));
        const bool directionOk = words.size() == 1 ||
                                 (words.size() == 2 && (words[1].compare(QStringLiteral("ASC"), Qt::CaseInsensitive) == 0 ||
                                                        words[1].compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0));
        // One bad item rejects the whole sort, so nothing of it reaches SQL.
        if (words.isEmpty() || !isPlainIdentifier(words[0]) || !directionOk) {
            if (error)
                *error = QStringLiteral("invalid sort: %1").arg(sort);
            return {};
        }
        // The direction is upper-cased and the field is kept as typed: "pdate desc" becomes "pdate
        // DESC".
        items << (words.size() == 2 ? words[0] + QLatin1Char(' ') + words[1].toUpper() : words[0]);
    }
    // A sort that is empty or holds only commas leaves no items. It is refused like a bad one,
    // returning an empty list with the error text.
    if (items.isEmpty() && error)
        *error = QStringLiteral("invalid sort: %1").arg(sort);
    return items.join(QStringLiteral(", "));
}

} // namespace base
