/*
 * Keeps one table's rows in memory as lists of values in schema column order, and lets the grids
 * edit them through EditModel, which reads the dataset's private rows, kinds and typed texts
 * directly. open() reads the columns (readFields) and then the rows (selectRows). setValue and
 * setText put the current row into Edit, keeping its values in m_original; post() writes only what
 * changed (write) and then reads the row back (readBack). Details registered by setMaster are
 * posted before their master leaves a row, and they reopen whenever the master's current row
 * changes. Texts that are no value of their field wait in m_typed and refuse the post until
 * replaced or cancelled.
 */
#include "base/data/EditDataSet.h"

#include "common/Database.h"
#include "common/SchemaCheck.h"
#include "common/SqlDialect.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <optional>

namespace base {

namespace {

// Matches the trimmed, upper-cased declared type. BOOLEAN, DATETIME, DOUBLE, REAL and FLOAT must
// match exactly; any type containing INT ("INTEGER", "BIGINT") is Integer; everything else,
// VARCHAR included, is Text.
EditDataSet::Kind kindOfDeclaredType(const QString &declared)
{
    const QString t = declared.trimmed().toUpper();
    if (t == QLatin1String("BOOLEAN"))
        return EditDataSet::Kind::Boolean;
    if (t == QLatin1String("DATETIME"))
        return EditDataSet::Kind::DateTime;
    if (t.contains(QLatin1String("INT")))
        return EditDataSet::Kind::Integer;
    if (t == QLatin1String("DOUBLE") || t == QLatin1String("REAL") || t == QLatin1String("FLOAT"))
        return EditDataSet::Kind::Real;
    return EditDataSet::Kind::Text;
}

/// n of a column declared "VARCHAR(n)" (or CHAR, NVARCHAR…); 0 for any other.
int declaredWidth(const QString &declared)
{
    // For "VARCHAR(40)": open is 7, close is 10, the part before the bracket contains CHAR, and
    // mid(8, 2) gives "40". For "DECIMAL(10,2)" the part before the bracket has no CHAR, so the
    // result is 0.
    const qsizetype open = declared.indexOf(QLatin1Char('(')), close = declared.indexOf(QLatin1Char(')'));
    if (open < 0 || close <= open || !declared.left(open).contains(QLatin1String("CHAR"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int width = declared.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    // A width that is not a number, or is zero or negative, counts as no width.
    return ok && width > 0 ? width : 0;
}

/// A stored value as the dataset keeps it: NULL as an empty QVariant, flags as bool.
QVariant normalized(const QVariant &v, EditDataSet::Kind kind)
{
    if (v.isNull())
        return {};
    // Flags are held as bool whatever type the driver returned, so a flag read from the table and
    // one set through a check box have the same type.
    return kind == EditDataSet::Kind::Boolean ? QVariant(v.toBool()) : v;
}

// NULL equals only NULL. Values of one type compare directly. Differing types, such as an int read
// back against a qlonglong typed in, go through QVariant::compare, and only Equivalent counts as
// the same, so values that cannot be compared count as changed.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.metaType() == b.metaType())
        return a == b;
    return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
}

/// A typed text as a value of `kind`; nullopt when it is not one. Numbers are read in the
/// regional format and, failing that, with '.' (both are what users type); an empty
/// number is NULL.
/// A locale reading what a user types: no group separators, so a comma or point typed as a
/// decimal sign is never taken for one.
QLocale typedLocale(QLocale locale)
{
    // With a locale whose decimal sign is ',' and whose group sign is '.', "1.5" is refused here
    // instead of being read as 15, so parseText's C-locale fallback reads it as 1.5.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    return locale;
}

// Text and DateTime keep the text untrimmed, exactly as typed; numbers and flags are read from the
// trimmed text.
std::optional<QVariant> parseText(EditDataSet::Kind kind, const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    switch (kind) {
    case EditDataSet::Kind::Text:
    case EditDataSet::Kind::DateTime:
        return QVariant(text);
    case EditDataSet::Kind::Integer: {
        // An empty integer becomes NULL, not 0.
        if (t.isEmpty())
            return QVariant();
        qlonglong v = typedLocale(QLocale()).toLongLong(t, &ok);
        if (!ok)
            v = typedLocale(QLocale::c()).toLongLong(t, &ok);
        return ok ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
    }
    case EditDataSet::Kind::Real: {
        if (t.isEmpty())
            return QVariant();
        // The regional decimal sign, or either of ',' and '.': "0,01" is never read as 1.
        double v = typedLocale(QLocale()).toDouble(t, &ok);
        if (!ok)
            v = typedLocale(QLocale::c()).toDouble(QString(t).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
        // "inf" and "nan" read as doubles too, but no limit or rate is one.
        return ok && std::isfinite(v) ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
    }
    case EditDataSet::Kind::Boolean:
        if (t.isEmpty())
            return QVariant();
        // Only "1", "0", "true" and "false" (in any case) are flags; anything else, such as "yes",
        // is refused.
        if (t == QLatin1String("1") || t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return QVariant(true);
        if (t == QLatin1String("0") || t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return QVariant(false);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

/// The grids' view of an EditDataSet: the pending row shows what was typed.
class EditModel : public QAbstractTableModel
{
public:
    // The model is a child of the dataset, so Qt deletes it with the dataset; m_model never owns
    // it.
    explicit EditModel(EditDataSet &ds) : QAbstractTableModel(&ds), m_ds(ds) {}

    // A flat table: any valid parent has no rows or columns under it.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_ds.rowCount(); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_ds.m_fields.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_ds.rowCount())
            return {};
        const QVariant &v = m_ds.m_rows[index.row()][index.column()];
        const EditDataSet::Kind kind = m_ds.kind(index.column());
        // What was typed and is no value shows as typed, so it can be seen and corrected.
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.row() == m_ds.currentRow() &&
            m_ds.m_typed.contains(index.column()))
            return m_ds.m_typed.value(index.column()).first;
        switch (role) {
        case Qt::DisplayRole:
            return kind == EditDataSet::Kind::Boolean ? QVariant() // the check box alone
                                                      : QVariant(displayText(v, kind == EditDataSet::Kind::DateTime));
        case Qt::EditRole:
            return v;
        case Qt::CheckStateRole:
            if (kind == EditDataSet::Kind::Boolean)
                return v.toBool() ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::AccessibleTextRole:
            return m_ds.cellWords(index);
        case Qt::TextAlignmentRole:
            if (kind == EditDataSet::Kind::Integer || kind == EditDataSet::Kind::Real)
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default:
            return {};
        }
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // The flags check makes the key column and read-only datasets refuse every edit here.
        if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
            return false;
        const QString field = m_ds.m_fields[index.column()];
        if (role == Qt::CheckStateRole)
            return m_ds.setValue(index.row(), field, value.toInt() == Qt::Checked);
        if (role != Qt::EditRole)
            return false;
        // Text from a line editor is parsed by the column's kind. Values of other types, such as
        // those from spin boxes or date editors, are stored as given.
        if (value.metaType().id() == QMetaType::QString)
            return m_ds.setText(index.row(), field, value.toString());
        return m_ds.setValue(index.row(), field, value);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
        // The key column (matched case-insensitively) is never editable, because write() locates
        // the row by the key it was read with.
        if (m_ds.isReadOnly() || m_ds.m_fields[index.column()].compare(m_ds.keyField(), Qt::CaseInsensitive) == 0)
            return f;
        // Flag columns are changed only through CheckStateRole, never by typing.
        return f | (m_ds.kind(index.column()) == EditDataSet::Kind::Boolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_ds.m_fields.size())
            return m_ds.title(m_ds.m_fields[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // These wrap the protected begin/end calls of QAbstractTableModel so that the dataset can
    // bracket each change to m_rows; every begin must be followed by its end.
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void beginAppend(int row) { beginInsertRows({}, row, row); }
    void endAppend() { endInsertRows(); }
    void beginRemove(int row) { beginRemoveRows({}, row, row); }
    void endRemove() { endRemoveRows(); }
    void rowChanged(int row)
    {
        // Guards against row -1 (no current row) and against a dataset with no columns read yet.
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }

private:
    EditDataSet &m_ds;
};

EditDataSet::EditDataSet(const QString &name, const QString &table, const QSqlDatabase &db, QObject *parent)
    : DataSet(name, parent), m_table(table), m_db(db), m_model(new EditModel(*this))
{
    setKeyField(QStringLiteral("PIndex"));
}

EditDataSet::~EditDataSet() = default;

QAbstractItemModel *EditDataSet::model()
{
    return m_model;
}

// An unknown field or an out-of-range row gives an empty QVariant.
QVariant EditDataSet::value(int row, const QString &field) const
{
    const int c = fieldIndex(field);
    if (c < 0 || row < 0 || row >= rowCount())
        return {};
    return m_rows[row][c];
}

// The detail joins the master's m_details, so the master posts it first, and it reopens on every
// currentRowChanged of the master.
void EditDataSet::setMaster(EditDataSet *master, const QString &linkField)
{
    m_master = master;
    m_linkField = linkField;
    master->m_details << this;
    connect(master, &DataSet::currentRowChanged, this, &EditDataSet::followMaster);
}

QVariant EditDataSet::masterKey() const
{
    // Empty without a master; otherwise the key of whatever row the master has current.
    return m_master ? m_master->currentValue(m_master->keyField()) : QVariant();
}

bool EditDataSet::setSort(const QString &sort)
{
    // The second argument is true once columns are known, so names can be checked against them.
    const QString orderBy = checkedOrderBy(sort, !m_fields.isEmpty());
    if (orderBy.isEmpty())
        return false;
    if (!isOpen()) {
        m_sort = sort;
        m_orderBy = orderBy;
        return true;
    }
    // The re-read replaces m_rows, so the details' pending rows and this one's must be written
    // first. A refused post leaves the old order.
    if (!postDetails() || !post())
        return false;
    const QString oldSort = m_sort, oldOrderBy = m_orderBy;
    m_sort = sort;
    m_orderBy = orderBy;
    if (refresh())
        return true;
    // A failed read has already closed the dataset; the old order is put back so that a later open
    // uses it.
    m_sort = oldSort;
    m_orderBy = oldOrderBy;
    return false;
}

bool EditDataSet::readFields()
{
    QStringList fields, declared;
    if (dialect::onServer(m_db)) {
        // The server keeps the file's flags and dates under its own types; what a column is
        // comes from the schema both are made from (the server's tables were checked
        // against it when the program connected).
        if (const SchemaCheck::Table *table = SchemaCheck::expectedTable(m_table)) {
            fields = table->columns;
            declared = table->types;
        }
    } else {
        QSqlQuery q(m_db);
        // SQLite's table_info gives the column name in column 1 and the declared type in column 2.
        if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(m_table))) {
            setErrorText(Database::engineMessage(q.lastError()));
            return false;
        }
        while (q.next()) {
            fields << q.value(1).toString();
            declared << q.value(2).toString();
        }
    }
    // No columns means the table does not exist in the file or is unknown to the schema.
    if (fields.isEmpty()) {
        setErrorText(QStringLiteral("no such table: %1").arg(m_table));
        return false;
    }
    m_fields = fields;
    m_kinds.clear();
    m_widths.clear();
    // m_kinds and m_widths run parallel to m_fields, index for index.
    for (const QString &type : std::as_const(declared)) {
        m_kinds << kindOfDeclaredType(type);
        m_widths << (m_kinds.last() == Kind::Text ? declaredWidth(type) : 0);
    }
    return true;
}

QString EditDataSet::selectRows(QList<QVariantList> *rows) const
{
    // Columns are selected in m_fields order, so a row's value c belongs to m_kinds[c].
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(m_fields.join(QStringLiteral(", ")), m_table);
    if (m_master)
        sql += QStringLiteral(" WHERE %1 = ?").arg(m_linkField);
    // The key closes every order, so rows of equal sort values keep one order between reads.
    QString orderBy = m_orderBy;
    bool keyInOrder = false;
    // For an order of "PTip DESC", the first word is "PTip", which is not the key, so the query
    // ends "ORDER BY PTip DESC, PIndex". An empty order gives "ORDER BY PIndex".
    for (const QString &item : orderBy.split(QStringLiteral(", "), Qt::SkipEmptyParts))
        keyInOrder = keyInOrder || item.section(QLatin1Char(' '), 0, 0).compare(keyField(), Qt::CaseInsensitive) == 0;
    if (!keyInOrder)
        orderBy += (orderBy.isEmpty() ? QString() : QStringLiteral(", ")) + keyField();
    sql += QStringLiteral(" ORDER BY ") + orderBy;

    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return Database::engineMessage(q.lastError());
    if (m_master)
        q.addBindValue(masterKey());
    if (!q.exec())
        return Database::engineMessage(q.lastError());
    while (q.next()) {
        QVariantList row;
        row.reserve(m_fields.size());
        for (int c = 0; c < m_fields.size(); ++c)
            row << normalized(q.value(c), m_kinds[c]);
        rows->append(row);
    }
    // Catches an error that ended the reading of rows partway.
    if (q.lastError().isValid())
        return Database::engineMessage(q.lastError());
    return {};
}

QString EditDataSet::open()
{
    setErrorText({});
    // Rows are read into a local list, so a failure leaves nothing half-replaced before close().
    QList<QVariantList> rows;
    QString failure;
    if (!readFields())
        failure = errorText();
    else
        failure = selectRows(&rows);
    if (!failure.isEmpty()) {
        close();
        setErrorText(failure);
        return failure;
    }
    m_model->beginReset();
    m_rows = rows;
    m_original.clear();
    // A (re)open drops any pending edit without writing it.
    m_typed.clear();
    setState(State::Browse);
    m_model->endReset();
    // The first row becomes current, or -1 when no rows were read.
    setCurrent(m_rows.isEmpty() ? -1 : 0);
    return {};
}

void EditDataSet::close()
{
    m_typed.clear();
    m_model->beginReset();
    m_rows.clear();
    m_original.clear();
    setState(State::Inactive);
    m_model->endReset();
    setCurrent(-1);
}

bool EditDataSet::refresh()
{
    if (!isOpen())
        return open().isEmpty();
    if (!postDetails() || !post())
        return false;
    // The key and position are taken after the post, so a row just inserted is found again by its
    // new key.
    const QVariant key = currentValue(keyField());
    const int oldRow = currentRow();
    QList<QVariantList> rows;
    if (const QString failure = selectRows(&rows); !failure.isEmpty()) {
        close();
        setErrorText(failure);
        return false;
    }
    m_model->beginReset();
    m_rows = rows;
    m_model->endReset();
    restorePosition(key, oldRow);
    return true;
}

void EditDataSet::followMaster()
{
    // A closed master leaves nothing to follow: the detail closes too.
    if (!m_master->isOpen()) {
        if (isOpen())
            close();
        return;
    }
    // The master posts its details before it moves; what could still be pending here
    // belongs to a row the master no longer shows.
    if (state() == State::Edit || state() == State::Insert)
        cancel();
    if (const QString failure = open(); !failure.isEmpty())
        reportError(failure);
}

bool EditDataSet::postDetails()
{
    // Depth-first: each detail posts its own details, then itself. The first refusal stops the
    // walk and returns false.
    for (EditDataSet *detail : std::as_const(m_details))
        if (!detail->postDetails() || !detail->post())
            return false;
    return true;
}

bool EditDataSet::setCurrentRow(int row)
{
    if (!isOpen() || row < 0 || row >= rowCount())
        return false;
    // Staying on the same row posts nothing.
    if (row == currentRow())
        return true;
    if (!postDetails() || !post())
        return false;
    return DataSet::setCurrentRow(row);
}

void EditDataSet::beginEdit(int row)
{
    // Only the first change saves m_original, so a cancel restores the row as read. A row in
    // Insert keeps no original.
    if (state() == State::Browse) {
        m_original = m_rows[row];
        setState(State::Edit);
    }
}

bool EditDataSet::setValue(const QString &field, const QVariant &value)
{
    const int c = fieldIndex(field);
    const int row = currentRow();
    // A closed or empty dataset has current row -1 and is refused here.
    if (c < 0 || row < 0 || m_readOnly)
        return false;
    beginEdit(row);
    m_rows[row][c] = normalized(value, m_kinds[c]);
    m_model->rowChanged(row);
    return true;
}

bool EditDataSet::setValue(int row, const QString &field, const QVariant &value)
{
    // If leaving the old row fails to post, nothing is set.
    return setCurrentRow(row) && setValue(field, value);
}

bool EditDataSet::setText(int row, const QString &field, const QString &text, const QString &caption)
{
    const int c = fieldIndex(field);
    if (c < 0)
        return false;
    if (const std::optional<QVariant> v = parseText(m_kinds[c], text)) {
        if (!setValue(row, field, *v))
            return false;
        // The row is repainted, so the stored value replaces the text that was shown before.
        if (m_typed.remove(c) > 0)
            m_model->rowChanged(row);
        return true;
    }
    // Neither dropped nor stored as something else: the row stays in edit showing the text.
    if (!setCurrentRow(row) || m_readOnly)
        return false;
    beginEdit(row);
    m_typed.insert(c, {text, caption.isEmpty() ? title(field) : caption});
    m_model->rowChanged(row);
    // False even though the text is kept, so the caller knows it is no value.
    return false;
}

void EditDataSet::forgetTyped(const QString &field)
{
    if (m_typed.remove(fieldIndex(field)) > 0)
        m_model->rowChanged(currentRow());
}

bool EditDataSet::insert()
{
    if (!canInsert())
        return false;
    // The new row takes the master's key, which exists only once the master's row has been written
    // and read back.
    if (m_master) {
        // A new point belongs to a test that is written: the master's pending row goes first.
        if (!m_master->post())
            return false;
        if (masterKey().isNull())
            return false;
    }
    if (!postDetails() || !post())
        return false;
    m_rowBeforeInsert = currentRow();
    // Every value starts as NULL except the link field, which takes the master's key.
    QVariantList row(m_fields.size());
    if (m_master)
        row[fieldIndex(m_linkField)] = masterKey();
    // The new row is appended last and becomes current. cancel() returns to m_rowBeforeInsert.
    const int r = rowCount();
    m_model->beginAppend(r);
    m_rows.append(row);
    m_model->endAppend();
    m_original.clear();
    setState(State::Insert);
    setCurrent(r);
    return true;
}

bool EditDataSet::write(QVariant *key)
{
    const int row = currentRow();
    const QVariantList &values = m_rows[row];
    QSqlQuery q(m_db);
    QStringList names;
    QVariantList bound;
    const int keyColumn = fieldIndex(keyField());
    if (state() == State::Insert) {
        // An insert sends every non-NULL column except the key, which the database assigns; with
        // no such column it uses DEFAULT VALUES.
        for (int c = 0; c < m_fields.size(); ++c)
            if (c != keyColumn && !values[c].isNull()) {
                names << m_fields[c];
                bound << values[c];
            }
        const QString sql = names.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(m_table, names.join(QStringLiteral(", ")),
                                           QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        // The dialect makes the statement return the new key, which insertedKey reads.
        if (!q.prepare(dialect::returningKey(m_db, sql, keyField())))
            return fail(Database::engineMessage(q.lastError()));
        for (const QVariant &v : std::as_const(bound))
            q.addBindValue(dialect::bindable(v));
        if (!q.exec())
            return fail(Database::engineMessage(q.lastError()));
        *key = dialect::insertedKey(q);
        return true;
    }
    // Only what was changed is written: fields another program wrote meanwhile stay its own.
    *key = m_original.value(keyColumn);
    // For an original row {PIndex 5, Name "A"} edited to Name "B", this builds "UPDATE t SET Name
    // = ? WHERE PIndex = ?" and binds "B" and 5.
    for (int c = 0; c < m_fields.size(); ++c)
        if (c != keyColumn && !sameValue(values[c], m_original.value(c))) {
            names << m_fields[c] + QStringLiteral(" = ?");
            bound << values[c];
        }
    // Nothing changed: nothing is written, and the post succeeds.
    if (names.isEmpty())
        return true;
    if (!q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(m_table, names.join(QStringLiteral(", ")), keyField())))
        return fail(Database::engineMessage(q.lastError()));
    for (const QVariant &v : std::as_const(bound))
        q.addBindValue(dialect::bindable(v));
    q.addBindValue(*key);
    if (!q.exec())
        return fail(Database::engineMessage(q.lastError()));
    // No row matched the key, so the row is reported as deleted by someone else and the post
    // fails.
    if (q.numRowsAffected() == 0) {
        reportError(QStringLiteral("Запись не найдена в таблице %1 (%2 = %3): её удалили, пока она была открыта.")
                        .arg(m_table, keyField(), key->toString()));
        return false;
    }
    return true;
}

bool EditDataSet::readBack(int row, const QVariant &key)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(m_fields.join(QStringLiteral(", ")), m_table, keyField())))
        return fail(Database::engineMessage(q.lastError()));
    q.addBindValue(key);
    // A missing row, with no engine error, gets its own message.
    if (!q.exec() || !q.next())
        return fail(q.lastError().isValid() ? Database::engineMessage(q.lastError())
                                            : QStringLiteral("no row %1 = %2 in %3").arg(keyField(), key.toString(), m_table));
    // Values are replaced in place, so the row keeps its position in the grid until the next read.
    for (int c = 0; c < m_fields.size(); ++c)
        m_rows[row][c] = normalized(q.value(c), m_kinds[c]);
    m_model->rowChanged(row);
    return true;
}

bool EditDataSet::post()
{
    if (state() != State::Edit && state() != State::Insert)
        return true;
    setErrorText({});
    // QMap::first is the lowest column, so the message names the leftmost field still holding an
    // unreadable text.
    if (!m_typed.isEmpty()) {
        const auto &[text, caption] = m_typed.first();
        return fail(QStringLiteral("«%1» не является числом. Исправьте поле «%2».").arg(text, caption));
    }
    // A refused or failed post leaves the state and the values untouched, so the user can correct
    // them.
    if (beforePost && !beforePost(*this))
        return false;
    QVariant key;
    if (!write(&key))
        return false;
    const bool inserted = state() == State::Insert;
    m_original.clear();
    // The state becomes Browse before readBack, so the row repainted there shows as stored.
    setState(State::Browse);
    // The stored row as the database has it now: its key, and values the column types made.
    readBack(currentRow(), key);
    if (inserted)
        setCurrent(currentRow()); // the details follow the new key
    return true;
}

void EditDataSet::cancel()
{
    m_typed.clear();
    const int row = currentRow();
    // An edited row gets the values it had before its first change.
    if (state() == State::Edit) {
        m_rows[row] = m_original;
        m_original.clear();
        setState(State::Browse);
        m_model->rowChanged(row);
    } else if (state() == State::Insert) {
        m_model->beginRemove(row);
        m_rows.removeAt(row);
        m_model->endRemove();
        setState(State::Browse);
        // A dropped new row returns to the row current before the insert, limited to the last row:
        // with 3 rows left and 4 remembered, row 2 is current; with no rows left, -1.
        setCurrent(std::min(m_rowBeforeInsert, rowCount() - 1));
    }
}

bool EditDataSet::deleteCurrent()
{
    const int row = currentRow();
    if (!isOpen() || row < 0 || m_readOnly)
        return false;
    // A row never written has nothing to delete in the table.
    if (state() == State::Insert) {
        cancel();
        return true;
    }
    // A detail's edit refused keeps the row, and with it what was typed into it.
    if (!postDetails())
        return false;
    // Pending changes are dropped, not written, and the row's key is again the one that was read.
    if (state() == State::Edit)
        cancel();
    QSqlQuery q(m_db);
    if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_table, keyField())))
        return fail(Database::engineMessage(q.lastError()));
    q.addBindValue(value(row, keyField()));
    if (!q.exec())
        return fail(Database::engineMessage(q.lastError()));
    m_model->beginRemove(row);
    m_rows.removeAt(row);
    m_model->endRemove();
    // The row that moved into the deleted row's place becomes current; deleting row 2 of 3 makes
    // row 1 current.
    setCurrent(std::min(row, rowCount() - 1));
    if (afterDelete)
        afterDelete(*this);
    return true;
}

} // namespace base
