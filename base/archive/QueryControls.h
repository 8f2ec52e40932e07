// Controls of "Выбор данных" that the other windows do not have: the error bound fields,
// which take only what makes a number, and the lists of what the archive holds (the types
// with their designations, the meter numbers), which keep the user's choice when they are
// read again.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

namespace base {

class ReadDataSet;

/// An error bound: at most 7 characters, "0" at first. Typed characters other than digits,
/// the point and the minus sign are dropped, a comma becomes a point (the number pad of a
/// Russian keyboard gives a comma); keys that type nothing (Backspace, Delete, arrows, Tab,
/// Enter) keep their meaning. Pasted text holding anything else is refused.
class BoundEdit : public QLineEdit
{
    Q_OBJECT
public:
    /// `name`: component name; `caption`: the label it stands by (its accessible name).
    BoundEdit(const QString &name, const QString &caption, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override; ///< EBeforeKeyPress
};

/// A drop-down list over one column of an archive list (ADOTipDis, ADOPositionDis). What the
/// user chose is kept by its key, so a list read again shows the same choice, or none when
/// it is gone from the archive. A long list is read further as its drop-down scrolls.
class LookupList : public QComboBox
{
    Q_OBJECT
public:
    /// Shows `shownField` when closed; `keyField` identifies a choice. `name`: component
    /// name; `caption`: its accessible name.
    LookupList(ReadDataSet &list, const QString &keyField, const QString &shownField, const QString &name,
               const QString &caption, QWidget *parent = nullptr);

    /// The drop-down also shows these fields, one column each (the closed list shows
    /// `shownField` only).
    void showInList(const QStringList &fields);

    /// The key of the chosen row; null when nothing is chosen.
    QVariant keyValue() const { return m_key; }
    /// `field` of the chosen row; null when nothing is chosen.
    QVariant chosenValue(const QString &field) const;

    /// Reads the list again and shows the choice again. Empty string or the engine's message.
    QString reread();

signals:
    /// The user chose a row (with the mouse or the keyboard).
    void chosen();

private:
    int rowOf(const QVariant &key);
    void showChoice();

    ReadDataSet &m_list;
    QString m_keyField, m_shownField;
    QStringList m_listFields;
    QVariant m_key;
};

} // namespace base
