#include "base/archive/QueryControls.h"

#include "base/data/ReadDataSet.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableView>

namespace base {

// ---- error bounds ----------------------------------------------------------------------------

namespace {

bool isBoundCharacter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-');
}

} // namespace

BoundEdit::BoundEdit(const QString &name, const QString &caption, QWidget *parent) : QLineEdit(QStringLiteral("0"), parent)
{
    setObjectName(name);
    setAccessibleName(caption);
    setMaxLength(7);
    // What is pasted obeys the same characters as what is typed.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.\\-]*")), this));
}

void BoundEdit::keyPressEvent(QKeyEvent *event)
{
    // Only typed characters are judged: keys that carry a control character or none at all,
    // and shortcuts held with Ctrl (Ctrl+Alt is AltGr, which types), keep their meaning.
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shortcut = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    QString typed = event->text();
    if (!shortcut && !typed.isEmpty() && typed.front().isPrint()) {
        typed.replace(QLatin1Char(','), QLatin1Char('.'));
        for (const QChar c : std::as_const(typed))
            if (!isBoundCharacter(c)) {
                event->accept(); // dropped
                return;
            }
        if (typed != event->text()) {
            insert(typed); // as if the point had been typed (the length limit holds)
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

// ---- archive lists ---------------------------------------------------------------------------

LookupList::LookupList(ReadDataSet &list, const QString &keyField, const QString &shownField, const QString &name,
                       const QString &caption, QWidget *parent)
    : QComboBox(parent), m_list(list), m_keyField(keyField), m_shownField(shownField)
{
    setObjectName(name);
    setAccessibleName(caption);
    // The width does not depend on the rows, which a long list has not all read.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(16);
    setMaxVisibleItems(16);
    setModel(list.model());
    // Whoever reads the list again (this list, "Обновить данные"), the choice shows again.
    connect(list.model(), &QAbstractItemModel::modelReset, this, &LookupList::showChoice);
    connect(this, &QComboBox::activated, this, [this](int row) {
        m_key = m_list.value(row, m_keyField);
        emit chosen();
    });
    showChoice();
}

void LookupList::showInList(const QStringList &fields)
{
    m_listFields = fields;
    auto *table = new QTableView(this);
    table->setObjectName(objectName() + QStringLiteral("List"));
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(false);
    table->setWordWrap(false);
    setView(table);
    showChoice();
}

QVariant LookupList::chosenValue(const QString &field) const
{
    const int row = currentIndex();
    return m_key.isNull() || row < 0 ? QVariant() : m_list.value(row, field);
}

QString LookupList::reread()
{
    if (!m_list.refresh())
        return m_list.errorText();
    showChoice(); // the refresh may have kept the model as it was
    return {};
}

int LookupList::rowOf(const QVariant &key)
{
    if (key.isNull())
        return -1;
    QAbstractItemModel *rows = model();
    for (int row = 0;; ++row) {
        // A long list holds only what has been read: read on until the key is found.
        while (row >= rows->rowCount() && rows->canFetchMore({}))
            rows->fetchMore({});
        if (row >= rows->rowCount())
            return -1;
        const QVariant v = m_list.value(row, m_keyField);
        if (!v.isNull() && QVariant::compare(v, key) == QPartialOrdering::Equivalent)
            return row;
    }
}

void LookupList::showChoice()
{
    // A list closed for the moment ("Обновить данные" closes every list before it reads it
    // again) has no columns: the choice waits for its rows.
    if (model()->columnCount() == 0) {
        setCurrentIndex(-1);
        return;
    }
    if (const int shown = m_list.fieldIndex(m_shownField); shown >= 0)
        setModelColumn(shown);
    if (auto *table = qobject_cast<QTableView *>(view())) {
        int width = 0;
        for (int c = 0; c < model()->columnCount(); ++c) {
            const bool listed = m_listFields.contains(m_list.fieldNames().value(c), Qt::CaseInsensitive);
            table->setColumnHidden(c, !listed);
            if (listed) {
                table->resizeColumnToContents(c);
                width += table->columnWidth(c);
            }
        }
        table->setMinimumWidth(width + table->verticalScrollBar()->sizeHint().width());
    }
    // A choice no longer in the archive is no choice.
    const int row = rowOf(m_key);
    if (row < 0)
        m_key = QVariant();
    setCurrentIndex(row);
}

} // namespace base
