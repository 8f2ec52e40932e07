// What every dataset of the database program's data module offers its windows: a list of
// rows addressed by field name, a current row that the grids and the record navigator
// share, an editing state, and a model the grids show. EditDataSet (the reference tables),
// ReadDataSet (the archive, fetched lazily) and MemoryTable (report rows, copied points)
// fill it in.
#pragma once

#include <functional>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAbstractItemModel;

namespace base {

class DataSet : public QObject
{
    Q_OBJECT
public:
    /// Inactive: closed. Edit: the current row holds typed values not yet written. Insert:
    /// the current row is a new row not yet written.
    enum class State { Inactive, Browse, Edit, Insert };

    /// `name` is the component name the windows know it by ("ADOTip").
    explicit DataSet(const QString &name, QObject *parent = nullptr);

    /// The model the grids show: DisplayRole texts in the regional format, EditRole the
    /// stored values, CheckStateRole for flags.
    virtual QAbstractItemModel *model() = 0;
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    /// Rows read so far (a lazily read dataset reads more as its grid scrolls).
    virtual int rowCount() const = 0;
    bool isEmpty() const { return rowCount() == 0; }
    /// More rows are there to be read (a list read in batches).
    virtual bool canFetchMore() const { return false; }
    virtual QStringList fieldNames() const = 0;
    int fieldIndex(const QString &name) const; ///< -1 for an unknown field (case ignored)
    virtual QVariant value(int row, const QString &field) const = 0;
    /// Characters the text field `field` (by index) holds, as its column is declared; 0
    /// where nothing limits it. Typing into a cell stops there.
    virtual int textWidth(int) const { return 0; }
    QVariant currentValue(const QString &field) const { return value(m_current, field); }

    int currentRow() const { return m_current; }
    /// Makes `row` current. False when the dataset refused to leave its current row (an
    /// edit that could not be posted) or the row does not exist.
    virtual bool setCurrentRow(int row);
    bool first() { return setCurrentRow(0); }
    bool prior() { return m_current > 0 && setCurrentRow(m_current - 1); }
    bool next();
    /// The last row; a lazily read dataset reads the rest first.
    bool last();
    /// Makes the first row whose `field` equals `key` current; false when none was read.
    bool locate(const QString &field, const QVariant &key);
    /// The first row from `from` on whose field holds `key`; -1 when none (NULL matches nothing).
    int find(const QString &field, const QVariant &key, int from = 0) const;

    // Editing; a read-only dataset refuses it all.
    virtual bool canInsert() const { return false; }
    virtual bool canDelete() const { return false; }
    virtual bool insert() { return false; }
    /// Writes a pending edit or new row; true when nothing is pending.
    virtual bool post() { return true; }
    virtual void cancel() {}
    virtual bool deleteCurrent() { return false; }

    /// Opens the dataset (its first rows read, the first row current). Empty string or the
    /// engine's message; closed then.
    virtual QString open() = 0;
    virtual void close() = 0;
    /// Makes the row with key `key` current again after a re-read, looking where it was
    /// (`oldRow`) and a batch further; failing that, the row now at `oldRow` or the last.
    /// The details read again in any case.
    void restorePosition(const QVariant &key, int oldRow);

    /// Reads the rows again, keeping the current row by its key where it still exists.
    /// False when it could not (errorText() has the engine's message; it is empty when a
    /// pending edit was refused by its editor, which has said why).
    virtual bool refresh() = 0;

    /// The order the database reads the rows in ("PTip ASC"); empty for the table's own.
    virtual QString sort() const { return {}; }
    /// Reads the rows again in that order. False (errorText, empty when a pending edit was
    /// refused) when it could not; the order is then as it was.
    virtual bool setSort(const QString &) { return false; }

    /// The engine's message of the last failure, empty after a success or a refused post.
    QString errorText() const { return m_error; }

    /// `field` holds a date and time (Database::dateTimeText): shown in the regional format.
    void setDateTimeField(const QString &field) { m_dateTimeFields.insert(field.toLower()); }
    bool isDateTimeField(const QString &field) const { return m_dateTimeFields.contains(field.toLower()); }
    /// The column title the grids show for `field` (the field name when none was set).
    void setTitle(const QString &field, const QString &title) { m_titles.insert(field.toLower(), title); }
    QString title(const QString &field) const { return m_titles.value(field.toLower(), field); }
    /// The words a grid over this dataset shows in a cell (a verdict's word for its code), for
    /// screen readers; the grid sets it while it lives.
    void setCellWords(std::function<QString(const QModelIndex &)> words) { m_cellWords = std::move(words); }
    QVariant cellWords(const QModelIndex &index) const { return m_cellWords ? QVariant(m_cellWords(index)) : QVariant(); }
    /// The key field by which rows are found again after a re-read ("PIndex"); empty: none.
    QString keyField() const { return m_keyField; }
    void setKeyField(const QString &field) { m_keyField = field; }

signals:
    void currentRowChanged(int row);
    void stateChanged(base::DataSet::State state);
    /// A failure of the database layer in something the user did (a post, a delete, a
    /// detail following its master); the data module shows it.
    void databaseError(const QString &message);

protected:
    /// Sets the current row (-1 for none) and tells the windows, also when it is the same.
    void setCurrent(int row);
    void setState(State state);
    /// Reads further rows while `row` is not yet read; false when it does not exist.
    virtual bool fetchTo(int row) { return row < rowCount(); }
    /// Records the message and reports it as the user's failure.
    void reportError(const QString &message);
    /// reportError, for a `return fail(message);`.
    bool fail(const QString &message)
    {
        reportError(message);
        return false;
    }
    void setErrorText(const QString &message) { m_error = message; }
    /// The ORDER BY list of `sort` (see orderByList); with `checkFields` each of its fields
    /// must be one of this dataset's. Empty, with errorText, when it is not a sort of ours.
    QString checkedOrderBy(const QString &sort, bool checkFields);

private:
    State m_state = State::Inactive;
    int m_current = -1;
    QString m_error;
    QString m_keyField;
    QSet<QString> m_dateTimeFields;
    QHash<QString, QString> m_titles;
    std::function<QString(const QModelIndex &)> m_cellWords;
};

/// The text a grid shows for a stored value: empty for NULL, numbers in the regional format
/// of the default locale without digit grouping (0,123 on a Russian system), dates in its
/// short date format with the time, everything else as stored.
QString displayText(const QVariant &value, bool dateTime = false);

/// A field name, sort item or table name we put into SQL text: letters, digits and '_' only,
/// not starting with a digit. Everything else a user or cell gives is bound.
bool isPlainIdentifier(const QString &name);

/// "PTip ASC", "PSecIndex,PNumPoint1", "PDate DESC" as an ORDER BY list; empty (with
/// `error`) for anything else than plain field names with an optional ASC or DESC.
QString orderByList(const QString &sort, QString *error);

} // namespace base
