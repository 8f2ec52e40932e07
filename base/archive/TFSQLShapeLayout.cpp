// The controls of "Выбор данных": the toolbar, the two pages and the tab strip below them.
#include "base/archive/QueryControls.h"
#include "base/grid/ChildHost.h"
#include "base/archive/TFSQLShape.h"
#include "base/data/ReadDataSet.h"
#include "base/data/TDM.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace base {

namespace {

// Sets both the object name and the accessible name (the caption), and returns the same pointer,
// so creating and naming fit into one expression.
template <class W> W *named(W *w, const QString &name, const QString &caption)
{
    w->setObjectName(name);
    w->setAccessibleName(caption);
    return w;
}

QCheckBox *checkBox(const QString &name, const QString &caption, QWidget *parent)
{
    return named(new QCheckBox(caption, parent), name, caption);
}

QRadioButton *radio(const QString &name, const QString &caption, QWidget *parent)
{
    return named(new QRadioButton(caption, parent), name, caption);
}

/// A date in the regional short format with the whole year (a two-digit year would be read
/// as one of the last century), chosen from a calendar or typed; today at first.
QDateEdit *dateEdit(const QString &name, const QString &caption, QWidget *parent)
{
    // Each date field starts at today's date.
    auto *edit = named(new QDateEdit(QDate::currentDate(), parent), name, caption);
    // A short format without a four-digit year has its "yy" widened, e.g. "dd.MM.yy" becomes
    // "dd.MM.yyyy"; a format that already contains "yyyy" is left as it is.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    edit->setDisplayFormat(format);
    edit->setCalendarPopup(true);
    return edit;
}

QLabel *label(const QString &caption, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(caption, parent);
    // The buddy ties the label to its field, so a mnemonic in the caption moves focus to that
    // field.
    l->setBuddy(buddy);
    return l;
}

/// A bound chosen one of three ways, each choice beside its field: "below", "above", or
/// "from" with its "до" field on the same line.
void layOutBound(QGroupBox *box, QRadioButton *below, QWidget *belowField, QRadioButton *above,
                 QWidget *aboveField, QRadioButton *from, QWidget *fromField, QWidget *toField)
{
    // Three rows: the radio in column 0 and its field in column 1. The "from" row also holds the
    // "до" label in column 2 and the end field in column 3, reading "от [start] до [end]".
    auto *grid = new QGridLayout(box);
    grid->addWidget(below, 0, 0);
    grid->addWidget(belowField, 0, 1);
    grid->addWidget(above, 1, 0);
    grid->addWidget(aboveField, 1, 1);
    grid->addWidget(from, 2, 0);
    grid->addWidget(fromField, 2, 1);
    grid->addWidget(label(QStringLiteral("до"), toField, box), 2, 2);
    grid->addWidget(toField, 2, 3);
}

} // namespace

TFSQLShape::TFSQLShape(ChildHost &frame, QWidget *window, TDM &dm) : QDialog(window), m_frame(frame), m_dm(dm)
{
    setObjectName(QStringLiteral("TFSQLShape"));
    setWindowTitle(QStringLiteral("Выбор данных"));
    setAccessibleName(windowTitle());
    // It holds the main window while it is open, not the help window beside it (F1).
    setWindowModality(Qt::WindowModal);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("TBToolbar1"));
    // Text-only buttons, because the actions are given no icons.
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action gets an object name, and its toolbar button gets the same name with a "B"
    // prefix, e.g. "AGenerateSQL" gives "BAGenerateSQL". When widgetForAction finds no button,
    // only the action is named.
    const auto action = [this](const char *name, const QString &text) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(text);
        ToolBar->addAction(a);
        if (QWidget *button = ToolBar->widgetForAction(a)) {
            button->setObjectName(QStringLiteral("B") + QLatin1String(name));
            button->setAccessibleName(text);
        }
        return a;
    };
    AGenerateSQL = action("AGenerateSQL", QStringLiteral("Выполнить запрос"));
    // The expanding spacer pushes "Выделить все" and "Снять выделение" to the far end of the
    // toolbar, away from "Выполнить запрос".
    auto *spacer = new QWidget(ToolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar->addWidget(spacer);
    ASelect = action("ASelect", QStringLiteral("Выделить все"));
    ADeSelect = action("ADeSelect", QStringLiteral("Снять выделение"));
    connect(AGenerateSQL, &QAction::triggered, this, &TFSQLShape::AGenerateSQLExecute);
    connect(ASelect, &QAction::triggered, this, &TFSQLShape::ASelectExecute);
    connect(ADeSelect, &QAction::triggered, this, &TFSQLShape::ADeSelectExecute);

    // The F1 action is added to the dialog itself rather than the toolbar, so the shortcut works
    // without a visible button; it asks the host for help context 9 (helpContext).
    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("AHelpTopic"));
    help->setShortcut(Qt::Key_F1);
    addAction(help);
    connect(help, &QAction::triggered, this, [this] { m_frame.showHelpContext(helpContext()); });

    Notebook1 = new QTabWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    // Page 0 must stay the fields page: Notebook1PageChanged shows the selection commands only for
    // it. The connect comes after both tabs are added, and the commands start visible because page
    // 0 is current.
    Notebook1->setTabPosition(QTabWidget::South);
    // makeFieldsPage fills fieldBoxes and makeConditionsPage creates every condition widget; the
    // connections below dereference them, so both pages must be built first.
    Notebook1->addTab(makeFieldsPage(), QStringLiteral("Параметры запроса"));
    Notebook1->addTab(makeConditionsPage(), QStringLiteral("Условия выбора "));
    connect(Notebook1, &QTabWidget::currentChanged, this, &TFSQLShape::Notebook1PageChanged);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ToolBar);
    layout->addWidget(Notebook1);

    // Keyboard toggles count as clicks: the rules hold whichever way a condition changed.
    for (QCheckBox *condition : {CheckBoxData, CBMistakeCondition, CBTipIdentB, CBNumberB, CBTotalB})
        connect(condition, &QCheckBox::toggled, this, &TFSQLShape::CheckBoxDataMouseUp);
    // toggled fires for the radio turned off as well as the one turned on; the handler rereads all
    // three, so the double call gives the same state.
    for (QRadioButton *rb : {RBDataBefore, RBDataAfter, RBDataFrom})
        connect(rb, &QRadioButton::toggled, this, &TFSQLShape::RBDataBeforeClick);
    for (QRadioButton *rb : {RBResultLess, RBResultMore, RBResultFrom})
        connect(rb, &QRadioButton::toggled, this, &TFSQLShape::RBResultBeforeClick);
    // Choosing a type in the list updates the designation shown beside it.
    connect(DBLCTip, &LookupList::chosen, this, &TFSQLShape::DBLCTipCloseUp);
    // Called last, once the verdict list exists.
    FormCreate();
}

QWidget *TFSQLShape::makeFieldsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetFields"));
    auto *heading = new QLabel(QStringLiteral("Отметьте поля для запроса из архива"), page);
    // Fills fieldBoxes from first to last inclusive, taking name and caption from the
    // query::fieldBoxes table. The three ranges below must together cover every Field, because
    // choices() and CheckBoxDataMouseUp dereference every entry.
    const auto group = [this, page](const char *name, const QString &caption, query::Field first, query::Field last) {
        auto *box = named(new QGroupBox(caption, page), QLatin1String(name), caption);
        auto *column = new QVBoxLayout(box);
        // Looping with an int over a Field range relies on Field converting to int.
        for (int f = first; f <= last; ++f) {
            const query::FieldBox &field = query::fieldBoxes()[f];
            // Each box is parented to its group box, so it is laid out in that group's column.
            fieldBoxes[f] = checkBox(field.name, field.caption, box);
            column->addWidget(fieldBoxes[f]);
        }
        column->addStretch();
        return box;
    };
    auto *groups = new QHBoxLayout;
    groups->addWidget(group("GBTipCh", QStringLiteral("Тип счетчика"), query::Date, query::Test));
    groups->addWidget(group("GBCh", QStringLiteral("Счетчики"), query::PositionCH, query::Total));
    groups->addWidget(group("GBResults", QStringLiteral("Результаты поверки"), query::NumPoint, query::MinMeasure));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(heading);
    layout->addLayout(groups);
    return page;
}

QGroupBox *TFSQLShape::makeDateGroup()
{
    // Created without a parent; makeConditionsPage reparents it onto the page when it places it in
    // the grid.
    GBData = named(new QGroupBox(QStringLiteral("Дата поверки")), QStringLiteral("GBData"), QStringLiteral("Дата поверки"));
    RBDataBefore = radio(QStringLiteral("RBDataBefore"), QStringLiteral("до"), GBData);
    RBDataAfter = radio(QStringLiteral("RBDataAfter"), QStringLiteral("после"), GBData);
    RBDataFrom = radio(QStringLiteral("RBDataFrom"), QStringLiteral("от "), GBData);
    // Before is the default rule, as choices() also assumes when no other radio is checked.
    RBDataBefore->setChecked(true);
    DTBefore = dateEdit(QStringLiteral("DTBefore"), QStringLiteral("до"), GBData);
    DTAfter = dateEdit(QStringLiteral("DTAfter"), QStringLiteral("после"), GBData);
    DTFrom = dateEdit(QStringLiteral("DTFrom"), QStringLiteral("от "), GBData);
    DTTo = dateEdit(QStringLiteral("DTTo"), QStringLiteral("до"), GBData);
    layOutBound(GBData, RBDataBefore, DTBefore, RBDataAfter, DTAfter, RBDataFrom, DTFrom, DTTo);
    return GBData;
}

QGroupBox *TFSQLShape::makeMistakeGroup()
{
    GBMistake = named(new QGroupBox(QStringLiteral("Значения погрешности")), QStringLiteral("GBMistake"),
                      QStringLiteral("Значения погрешности"));
    RBResultLess = radio(QStringLiteral("RBResultLess"), QStringLiteral("меньше"), GBMistake);
    RBResultMore = radio(QStringLiteral("RBResultMore"), QStringLiteral("больше"), GBMistake);
    RBResultFrom = radio(QStringLiteral("RBResultFrom"), QStringLiteral("от "), GBMistake);
    // "меньше" is the default, matching the Less fallback in choices().
    RBResultLess->setChecked(true);
    ELess = new BoundEdit(QStringLiteral("ELess"), QStringLiteral("меньше"), GBMistake);
    EMore = new BoundEdit(QStringLiteral("EMore"), QStringLiteral("больше"), GBMistake);
    EFrom = new BoundEdit(QStringLiteral("EFrom"), QStringLiteral("от "), GBMistake);
    ETo = new BoundEdit(QStringLiteral("ETo"), QStringLiteral("до"), GBMistake);
    layOutBound(GBMistake, RBResultLess, ELess, RBResultMore, EMore, RBResultFrom, EFrom, ETo);
    return GBMistake;
}

QGroupBox *TFSQLShape::makeTipGroup()
{
    GBTip = named(new QGroupBox(QStringLiteral("Тип и обозначение счетчика ")), QStringLiteral("GBTip"),
                  QStringLiteral("Тип и обозначение счетчика "));
    // The type list reads ADOTipDis: the key is PIndex, the text shown is PTip, and the drop-down
    // shows both type and designation. EIdentificator is read-only because it only mirrors the
    // chosen row.
    DBLCTip = new LookupList(*m_dm.ADOTipDis, QStringLiteral("PIndex"), QStringLiteral("PTip"), QStringLiteral("DBLCTip"),
                             QStringLiteral("Тип "), GBTip);
    DBLCTip->showInList({QStringLiteral("PTip"), QStringLiteral("PIdentificator")});
    EIdentificator = named(new QLineEdit(GBTip), QStringLiteral("EIdentificator"), QStringLiteral("Обозначение"));
    EIdentificator->setReadOnly(true);
    auto *grid = new QGridLayout(GBTip);
    grid->addWidget(label(QStringLiteral("Тип "), DBLCTip, GBTip), 0, 0);
    grid->addWidget(DBLCTip, 0, 1);
    grid->addWidget(label(QStringLiteral("Обозначение"), EIdentificator, GBTip), 1, 0);
    grid->addWidget(EIdentificator, 1, 1);
    return GBTip;
}

QWidget *TFSQLShape::makeConditionsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetConditions"));
    CheckBoxData = checkBox(QStringLiteral("CheckBoxData"), QStringLiteral("По дате поверки"), page);
    CBMistakeCondition = checkBox(QStringLiteral("CBMistakeCondition"), QStringLiteral("По значению погрешности"), page);
    CBTipIdentB = checkBox(QStringLiteral("CBTipIdentB"), QStringLiteral("По типу и обозначению"), page);
    CBNumberB = checkBox(QStringLiteral("CBNumberB"), QStringLiteral("По номеру счетчика"), page);
    CBTotalB = checkBox(QStringLiteral("CBTotalB"), QStringLiteral("По итогу поверки"), page);

    // The meter number list reads ADOPositionDis and uses PNumber both as key and as text, so the
    // key passed to choices() is the number itself.
    DBLCNumber = new LookupList(*m_dm.ADOPositionDis, QStringLiteral("PNumber"), QStringLiteral("PNumber"),
                                QStringLiteral("DBLCNumber"), QStringLiteral("По номеру счетчика"), page);
    CBTotalList = named(new QComboBox(page), QStringLiteral("CBTotalList"), QStringLiteral("По итогу поверки"));
    // The item order gives the index its meaning: 0 "Нет данных", 1 "Годен", 2 "Не годен".
    // choices() passes that index on as the verdict.
    CBTotalList->addItems({QStringLiteral("Нет данных"), QStringLiteral("Годен"), QStringLiteral("Не годен")});

    auto *grid = new QGridLayout(page);
    // The group builders run while the list is initialised, so every widget exists before the loop
    // places it; the list order is the order of the rows on the page.
    const QList<QPair<QCheckBox *, QWidget *>> rows{{CheckBoxData, makeDateGroup()},
                                                    {CBMistakeCondition, makeMistakeGroup()},
                                                    {CBTipIdentB, makeTipGroup()},
                                                    {CBNumberB, DBLCNumber},
                                                    {CBTotalB, CBTotalList}};
    for (int r = 0; r < rows.size(); ++r) {
        // Top alignment keeps each condition box level with the top of the taller group beside it.
        grid->addWidget(rows[r].first, r, 0, Qt::AlignTop);
        // Needed for the groups built without a parent; for the two widgets already on the page it
        // changes nothing.
        rows[r].second->setParent(page);
        grid->addWidget(rows[r].second, r, 1);
    }
    // The stretch goes on the row after the last one, so spare height collects below and the rows
    // stay packed at the top.
    grid->setRowStretch(rows.size(), 1);
    return page;
}

} // namespace base
