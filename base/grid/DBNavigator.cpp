/*
 * Builds a toolbar of record actions (first, prior, next, last, insert, delete, post, cancel) that
 * act on whichever dataset bind() last gave it. bind() also keeps the actions' enabled states in
 * step with that dataset's current row and state through updateActions(). The delete action gets
 * no handler here, so only its enabled state follows the dataset. With no dataset bound, every
 * action is disabled and the handlers do nothing.
 */
#include "base/grid/DBNavigator.h"

#include "base/data/DataSet.h"

#include <QAction>
#include <QSizePolicy>

namespace base {

DBNavigator::DBNavigator(QWidget *parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("DBNavigator"));
    setMovable(false);
    // The buttons stand at the right end of the toolbar.
    auto *spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The expanding spacer is added first so it takes the free width and pushes the buttons to the
    // right.
    addWidget(spacer);
    DataSetFirst1 = addNavigatorAction(QStringLiteral("DataSetFirst1"), QStringLiteral("|◀"), QStringLiteral("Первая запись"));
    DataSetPrior1 = addNavigatorAction(QStringLiteral("DataSetPrior1"), QStringLiteral("◀"), QStringLiteral("Предыдущая запись"));
    DataSetNext1 = addNavigatorAction(QStringLiteral("DataSetNext1"), QStringLiteral("▶"), QStringLiteral("Следующая запись"));
    DataSetLast1 = addNavigatorAction(QStringLiteral("DataSetLast1"), QStringLiteral("▶|"), QStringLiteral("Последняя запись"));
    DataSetInsert1 = addNavigatorAction(QStringLiteral("DataSetInsert1"), QStringLiteral("+"), QStringLiteral("Добавить запись"));
    DataSetInsert1->setShortcut(Qt::Key_Insert);
    DataSetDelete1 = addNavigatorAction(QStringLiteral("DataSetDelete1"), QStringLiteral("−"), QStringLiteral("Удалить запись"));
    DataSetDelete1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    DataSetPost1 = addNavigatorAction(QStringLiteral("DataSetPost1"), QStringLiteral("✓"), QStringLiteral("Сохранить изменения"));
    DataSetCancel1 = addNavigatorAction(QStringLiteral("DataSetCancel1"), QStringLiteral("✗"), QStringLiteral("Отмена"));

    // Each handler checks m_dataSet, because bind() accepts nullptr.
    connect(DataSetFirst1, &QAction::triggered, this, [this] { if (m_dataSet) m_dataSet->first(); });
    connect(DataSetPrior1, &QAction::triggered, this, [this] { if (m_dataSet) m_dataSet->prior(); });
    connect(DataSetNext1, &QAction::triggered, this, [this] { if (m_dataSet) m_dataSet->next(); });
    connect(DataSetLast1, &QAction::triggered, this, [this] { if (m_dataSet) m_dataSet->last(); });
    connect(DataSetInsert1, &QAction::triggered, this, [this] { if (m_dataSet) m_dataSet->insert(); });
    connect(DataSetPost1, &QAction::triggered, this, [this] { if (m_dataSet) m_dataSet->post(); });
    connect(DataSetCancel1, &QAction::triggered, this, [this] { if (m_dataSet) m_dataSet->cancel(); });
    updateActions();
}

QAction *DBNavigator::addNavigatorAction(const QString &name, const QString &symbol, const QString &hint)
{
    auto *action = new QAction(hint, this);
    action->setObjectName(name);
    action->setIconText(symbol);
    action->setToolTip(hint);
    // Shortcuts of a window's navigator work while that window has the focus.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // widgetForAction finds the tool button only after addAction has created it, so the button is
    // named "B" plus the action's name and given the hint as its accessible name.
    addAction(action);
    if (QWidget *button = widgetForAction(action)) {
        button->setObjectName(QStringLiteral("B") + name);
        button->setAccessibleName(hint);
    }
    return action;
}

void DBNavigator::bind(DataSet *dataSet)
{
    // The previous dataset's connections are dropped first, so a dataset that is no longer bound
    // cannot change these actions.
    for (const auto &c : std::as_const(m_bound))
        disconnect(c);
    m_bound.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_bound << connect(dataSet, &DataSet::currentRowChanged, this, &DBNavigator::updateActions);
        m_bound << connect(dataSet, &DataSet::stateChanged, this, &DBNavigator::updateActions);
    }
    updateActions();
}

void DBNavigator::updateActions()
{
    const bool open = m_dataSet && m_dataSet->isOpen();
    const bool pending = open && (m_dataSet->state() == DataSet::State::Edit || m_dataSet->state() == DataSet::State::Insert);
    const int row = open ? m_dataSet->currentRow() : -1;
    // First and Prior need a row before the current one: on row 0 of 5, both are off.
    DataSetFirst1->setEnabled(open && row > 0);
    DataSetPrior1->setEnabled(open && row > 0);
    // Next and Last stay on while a later row exists or more rows can still be fetched: on row 4
    // of 5 with nothing left to fetch, both are off.
    const bool rowsAfter = open && row >= 0 && (row + 1 < m_dataSet->rowCount() || m_dataSet->canFetchMore());
    DataSetNext1->setEnabled(rowsAfter);
    DataSetLast1->setEnabled(rowsAfter);
    DataSetInsert1->setEnabled(open && m_dataSet->canInsert());
    DataSetDelete1->setEnabled(open && m_dataSet->canDelete());
    // Post and Cancel are on only while an edit or insert is pending.
    DataSetPost1->setEnabled(pending);
    DataSetCancel1->setEnabled(pending);
}

} // namespace base
