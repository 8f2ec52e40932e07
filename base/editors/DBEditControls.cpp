#include "base/editors/DBEditControls.h"

#include "base/data/EditDataSet.h"

#include <QAbstractItemModel>

namespace base {

namespace {

/// Runs `show` whenever what `dataSet` shows of its current row may have changed.
template <class Control> void follow(EditDataSet &dataSet, Control *control, void (Control::*show)())
{
    QObject::connect(&dataSet, &DataSet::currentRowChanged, control, show);
    QObject::connect(&dataSet, &DataSet::stateChanged, control, show);
    QObject::connect(dataSet.model(), &QAbstractItemModel::dataChanged, control, show);
    QObject::connect(dataSet.model(), &QAbstractItemModel::modelReset, control, show);
}

} // namespace

// ---- DBEdit -------------------------------------------------------------------------------

DBEdit::DBEdit(EditDataSet &dataSet, const QString &field, const QString &name, const QString &caption, QWidget *parent)
    : QLineEdit(parent), m_dataSet(dataSet), m_field(field)
{
    setObjectName(name);
    setAccessibleName(caption);
    if (const int width = dataSet.textWidth(dataSet.fieldIndex(field)); width > 0)
        setMaxLength(width);
    follow(dataSet, this, &DBEdit::showField);
    // textEdited: what the user typed, never the row shown.
    connect(this, &QLineEdit::textEdited, this, &DBEdit::write);
    showField();
}

void DBEdit::showField()
{
    if (m_writing)
        return;
    setText(m_dataSet.currentValue(m_field).toString());
    setCursorPosition(0); // a text longer than the field shows its beginning
}

void DBEdit::write(const QString &text)
{
    m_writing = true;
    const bool written = m_dataSet.setValue(m_field, text);
    m_writing = false;
    if (!written)
        showField(); // no row to write into
}

// ---- DBComboBox ---------------------------------------------------------------------------

DBComboBox::DBComboBox(EditDataSet &dataSet, const QString &field, const Items &items, const QString &name,
                       const QString &caption, QWidget *parent)
    : QComboBox(parent), m_dataSet(dataSet), m_field(field)
{
    setObjectName(name);
    setAccessibleName(caption);
    setEditable(false);
    for (const auto &[code, text] : items)
        addItem(text, code);
    follow(dataSet, this, &DBComboBox::showField);
    // activated: the user's choice (a click in the list, the keys), never the row shown.
    connect(this, &QComboBox::activated, this, &DBComboBox::write);
    showField();
}

void DBComboBox::showField()
{
    if (m_writing)
        return;
    const QVariant code = m_dataSet.currentValue(m_field);
    setCurrentIndex(code.isNull() ? -1 : findData(code.toInt()));
}

void DBComboBox::write(int index)
{
    m_writing = true;
    const bool written = index >= 0 && m_dataSet.setValue(m_field, itemData(index));
    m_writing = false;
    if (!written)
        showField();
}

} // namespace base
