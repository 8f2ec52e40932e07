// An editable table of the reference data (meter types, tests, test points), read whole
// (these tables hold tens or hundreds of rows) in the order the database sorts them.
//
// Editing follows the record model the editors are built on: setting a field puts the
// current row into Edit; insert() adds a new row in Insert that the user fills; post()
// writes it (or leaving the row does), after the editor's beforePost has agreed; cancel()
// drops what was typed. A refused post writes nothing and keeps the row with what the user
// typed. A written row is read back at once, so its assigned PIndex shows. Every value goes
// to the database bound, never as SQL text.
#pragma once

#include "base/data/DataSet.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QVariantList>

#include <functional>

namespace base {

class EditModel;

class EditDataSet : public DataSet
{
    Q_OBJECT
public:
    /// Stored kind of a field, from its declared type in the schema.
    enum class Kind { Integer, Real, Boolean, Text, DateTime };

    EditDataSet(const QString &name, const QString &table, const QSqlDatabase &db, QObject *parent = nullptr);
    ~EditDataSet() override;

    QAbstractItemModel *model() override;
    int rowCount() const override { return int(m_rows.size()); }
    QStringList fieldNames() const override { return m_fields; }
    QVariant value(int row, const QString &field) const override;
    QString table() const { return m_table; }
    QSqlDatabase database() const { return m_db; }
    Kind kind(int field) const { return m_kinds.value(field, Kind::Text); }
    int textWidth(int field) const override { return m_widths.value(field, 0); }

    // What open() reads.
    /// The rows whose `linkField` equals the PIndex of `master`'s current row; a new row gets
    /// that key, and the rows are read again whenever the master moves.
    void setMaster(EditDataSet *master, const QString &linkField);
    EditDataSet *master() const { return m_master; }
    /// The order the database reads the rows in: "PTip ASC", "PTip DESC",
    /// "PSecIndex,PNumPoint1". An open dataset posts a pending edit and reads again, keeping
    /// its current row. False (errorText) for anything but field names with ASC or DESC, or
    /// when the post or the read failed; the order is then as it was.
    bool setSort(const QString &sort) override;
    QString sort() const override { return m_sort; }
    /// Rows shown, never changed through the grids (the skeleton windows, the archive).
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    /// (Re)reads the rows. Empty string or the engine's message (closed then).
    QString open() override;
    void close() override;
    /// Posts a pending edit (the details' first), then reads again with the current row kept
    /// by its key. False when the post was refused or failed (nothing re-read) or the read
    /// failed (closed then; errorText).
    bool refresh() override;

    /// Leaves the current row only after its pending edit and those of the details are posted.
    bool setCurrentRow(int row) override;
    /// Sets a field of the current row (Browse becomes Edit). False for an unknown field or
    /// a closed or read-only dataset.
    bool setValue(const QString &field, const QVariant &value);
    /// Makes `row` current (posting the one left), then sets the field.
    bool setValue(int row, const QString &field, const QVariant &value);
    /// A typed text for `field`, read as its kind wants: numbers with a comma or a point as
    /// the decimal sign, empty as NULL. A text that is not such a value is kept as typed (the
    /// row is in edit and shows it) and refuses the post with a message naming the field
    /// (`caption`, else its title) until it is typed again or the edit is cancelled; false
    /// then.
    bool setText(int row, const QString &field, const QString &text, const QString &caption = {});
    /// Drops a text kept as typed for `field` (the control shows the stored value again).
    void forgetTyped(const QString &field);

    bool canInsert() const override { return isOpen() && !m_readOnly; }
    bool canDelete() const override { return isOpen() && !m_readOnly && !isEmpty(); }
    /// A new row after the last, in Insert, with the master's key; the row left and the
    /// master (a new test before its first point) are posted first.
    bool insert() override;
    bool post() override;
    void cancel() override;
    /// Deletes the current row from the table (a pending new row is only dropped), then
    /// runs afterDelete. The row that took its place becomes current.
    bool deleteCurrent() override;

    /// Runs before every write of a row; false refuses it (it has shown its own message):
    /// nothing is written and the row stays pending. It may change fields of the row.
    std::function<bool(EditDataSet &)> beforePost;
    /// Runs after a row has been deleted from the table.
    std::function<void(EditDataSet &)> afterDelete;

private:
    friend class EditModel;

    QString selectRows(QList<QVariantList> *rows) const;
    bool readFields();
    bool write(QVariant *key);
    bool readBack(int row, const QVariant &key);
    bool postDetails();
    /// A row in Browse goes into Edit, keeping what it holds for a cancel.
    void beginEdit(int row);
    void followMaster();
    QVariant masterKey() const;

    QString m_table;
    QSqlDatabase m_db;
    EditModel *m_model;
    QStringList m_fields;
    QList<Kind> m_kinds;
    QList<int> m_widths; ///< of the text fields declared VARCHAR(n); 0 for the others
    QList<QVariantList> m_rows;
    QVariantList m_original;   ///< the current row as read, while in Edit
    /// Texts typed into the current row that are no value of their field, by column, with
    /// the caption to name them by; the post is refused while there is one.
    QMap<int, std::pair<QString, QString>> m_typed;
    int m_rowBeforeInsert = -1;
    QString m_sort;
    QString m_orderBy;
    EditDataSet *m_master = nullptr;
    QString m_linkField;
    QList<EditDataSet *> m_details;
    bool m_readOnly = false;
};

} // namespace base
