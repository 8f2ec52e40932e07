// Panel controls for a text field and for a coded list field of a dataset's current row,
// beside the check box and the number edit of DBControls: they show the row's value
// whenever the row moves, is read again, posted or cancelled, and write what the user
// changes into the row (the row goes into Edit).
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QPair>

namespace base {

class EditDataSet;

/// A text field, at most as many characters as its column is declared to hold.
class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    /// `name` is the component name and `caption` its accessible name.
    DBEdit(EditDataSet &dataSet, const QString &field, const QString &name, const QString &caption,
           QWidget *parent = nullptr);
    QString field() const { return m_field; }

private:
    void showField();
    void write(const QString &text);

    EditDataSet &m_dataSet;
    QString m_field;
    bool m_writing = false;
};

/// A coded field chosen from a list of texts; a code not in the list (or NULL) shows none.
class DBComboBox : public QComboBox
{
    Q_OBJECT
public:
    using Items = QList<QPair<int, QString>>; ///< stored code, text shown

    DBComboBox(EditDataSet &dataSet, const QString &field, const Items &items, const QString &name,
               const QString &caption, QWidget *parent = nullptr);
    QString field() const { return m_field; }

private:
    void showField();
    void write(int index);

    EditDataSet &m_dataSet;
    QString m_field;
    bool m_writing = false;
};

} // namespace base
