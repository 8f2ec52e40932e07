/*
 * Builds the meter-types window: a navigator over the sorted type grid, with the "Параметры:"
 * panel and the register group side by side. `buildParams` makes one bound control per further
 * field of ADOTip, each with a label, and puts every one under this window's event filter. The
 * filter also watches the navigator: a bare click on the toolbar clears the grid's row selection,
 * while leaving a field clears the frame's current grid. Deleting goes through
 * `deleteSelectedRows`, with each row checked and removed by `TipRules`.
 */
#include "base/editors/TFTip.h"
#include "base/arshin/TypeRegisterGroup.h"
#include "base/grid/ChildHost.h"

#include "base/editors/DBControls.h"
#include "base/editors/DBEditControls.h"
#include "base/editors/RowDelete.h"
#include "base/editors/TipRules.h"
#include "base/grid/DBGrid.h"
#include "base/grid/DBNavigator.h"
#include "base/data/EditDataSet.h"
#include "base/data/TDM.h"
#include "base/grid/TitleSort.h"

#include <QAction>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace base {

namespace {

// The numbers of a type are typed freely, negative ones too; these bounds only keep the
// typing to numbers a double holds exactly enough.
constexpr double NumberBound = 1e9;
// Up to nine decimals within ±1e9.
constexpr int NumberDecimals = 9;

/// A caption of one or two lines as one line, for the accessibility tree.
QString oneLine(const QString &caption)
{
    // A one-line caption gives a single element, so `first()` always has something to return.
    const QStringList lines = caption.split(QLatin1Char('\n'));
    QString text = lines.first();
    for (qsizetype i = 1; i < lines.size(); ++i)
        text += (text.endsWith(QLatin1Char(' ')) ? QString() : QStringLiteral(" ")) + lines[i];
    return text;
}

} // namespace

TFTip::TFTip(ChildHost &frame, TDM &dm)
    : ExpertChild(frame, QStringLiteral("TFTip"), QStringLiteral("Типы счетчиков"), 4, {}), m_dm(dm),
      m_rules(std::make_unique<TipRules>(dm, frame.prompts()))
{
    auto *body = new QWidget;
    setBody(body);
    auto *navigator = new DBNavigator(body);
    // The dataset is sorted by type name before the grid shows it; a title click can change the
    // sort later.
    m_dm.ADOTip->setSort(QStringLiteral("PTip ASC"));

    DBTip = addGrid(QStringLiteral("DBTip"), m_dm.ADOTip, body, 2);
    DBTip->setColumns({{QStringLiteral("PTip"), QStringLiteral("Тип счетчика")},
                       {QStringLiteral("PIdentificator"), QStringLiteral("Идентификатор")}});
    DBTip->setAccessibleName(windowTitle());
    DBTip->setEditable(true);
    sortByTitleClicks(*DBTip, *m_dm.ADOTip, frame.prompts());

    PParams = new QGroupBox(QStringLiteral("Параметры:"), body);
    PParams->setObjectName(QStringLiteral("PParams"));
    PParams->setAccessibleName(PParams->title());
    buildParams(PParams);
    // The register group gets the same data module and prompts as the rules.
    PArshin = new TypeRegisterGroup(dm, frame.prompts(), body);
    // Leaving one of its fields leaves no current grid, as the panel's fields do.
    for (QLineEdit *edit : PArshin->findChildren<QLineEdit *>())
        edit->installEventFilter(this);

    auto *side = new QVBoxLayout;
    side->addWidget(PParams, 1);
    side->addWidget(PArshin);
    auto *panes = new QHBoxLayout;
    panes->addWidget(DBTip, 3);
    // The grid and the side column share the width in a 3:2 ratio.
    panes->addLayout(side, 2);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator);
    layout->addLayout(panes, 1);

    connect(navigator->DataSetDelete1, &QAction::triggered, this, &TFTip::DataSetDelete1Execute);
    // Lets `eventFilter` see presses on the bare toolbar.
    navigator->installEventFilter(this);
    setNavigator(navigator);
}

TFTip::~TFTip() = default;

void TFTip::buildParams(QWidget *parent)
{
    EditDataSet &tip = *m_dm.ADOTip;
    auto *grid = new QGridLayout(parent);
    int row = 0;
    // Each call takes the next row: the caption in column 0 and the control in column 1.
    auto add = [&](const QString &caption, QWidget *control, bool shown) {
        auto *label = new QLabel(caption, parent);
        // The label's name is the control's name after "L", e.g. "LDBEditMaker".
        label->setObjectName(QStringLiteral("L") + control->objectName());
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1);
        ++row;
        // The connection scheme and the kind of energy are kept with the type but not
        // asked for: this bench verifies single-phase active meters.
        label->setVisible(shown);
        control->setVisible(shown);
        // Hidden controls are filtered too, in case focus ever reaches them.
        control->installEventFilter(this);
    };
    auto text = [&](const QString &caption, const char *field, const QString &name) {
        add(caption, new DBEdit(tip, QLatin1String(field), name, oneLine(caption), parent), true);
    };
    auto number = [&](const QString &caption, const char *field, const QString &name) {
        auto *edit = new DBNumberEdit(tip, QLatin1String(field), name, oneLine(caption), parent);
        // The number fields may be negative, unlike those of the special tests.
        edit->setRange(-NumberBound, NumberBound, NumberDecimals);
        add(caption, edit, true);
    };
    auto list = [&](const QString &caption, const char *field, const DBComboBox::Items &items, const QString &name,
                    bool shown) {
        add(caption, new DBComboBox(tip, QLatin1String(field), items, name, oneLine(caption), parent), shown);
    };

    text(QStringLiteral("Изготовитель "), "PMaker", QStringLiteral("DBEditMaker"));
    number(QStringLiteral("Класс точности"), "PClassT", QStringLiteral("DBEditClassT"));
    number(QStringLiteral("Постоянная счетчика"), "PReductRate", QStringLiteral("DBEditReductRate"));
    // Stored values 1 to 3 pick the unit of the meter constant.
    list(QStringLiteral("Единица измерения \nпостоянной счетчика"), "PIdentReductRate",
         {{1, QStringLiteral("имп/кВт*час")}, {2, QStringLiteral("кВт*час/имп")}, {3, QStringLiteral("Вт*сек/имп")}},
         QStringLiteral("DBComboIdentReductRate"), true);
    number(QStringLiteral("Номинальное напряжение, В"), "PUnom", QStringLiteral("DBEditUnom"));
    number(QStringLiteral("Номинальный ток, А"), "PInom", QStringLiteral("DBEditInom"));
    number(QStringLiteral("Максимальный ток, А"), "PImax", QStringLiteral("DBEditImax"));
    number(QStringLiteral("Цена деления отсчетного устройства,\nкВт*час"), "PCenaDel", QStringLiteral("DBEditCenaDel"));
    list(QStringLiteral("Схема включения"), "PPhase",
         {{1, QStringLiteral("1ф")}, {2, QStringLiteral("3ф 3п")}, {3, QStringLiteral("3ф 4п")}},
         QStringLiteral("DBComboPhase"), false);
    list(QStringLiteral("Энергия"), "PEnergy", {{1, QStringLiteral("Активная")}, {2, QStringLiteral("Реактивная")}},
         QStringLiteral("DBComboEnergy"), false);
    // The stretch below the last row keeps the rows packed at the top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1); // the fields take the panel's width: a maker's name shows whole
}

bool TFTip::eventFilter(QObject *watched, QEvent *event)
{
    // The navigator is checked first, so its own focus changes never clear the current grid.
    if (watched == navigator()) {
        // Presses on the buttons stay with the buttons; what comes here is the bare toolbar.
        if (event->type() == QEvent::MouseButtonPress)
            DBTip->clearRowSelection();
    } else if (event->type() == QEvent::FocusOut) {
        // A field of the panel left; a menu or a message over the window changes nothing.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Only a real move of focus to another control clears the current grid.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            frame().clearCurrentGrid();
    }
    return ExpertChild::eventFilter(watched, event);
}

void TFTip::DataSetDelete1Execute()
{
    // Only when the active control is the type grid or lies inside it; otherwise nothing happens.
    if (gridOfControl(activeControl()) != DBTip)
        return;
    // `deleteTip` decides for each row whether it is deleted, kept or failed, and a failure ends
    // the walk.
    deleteSelectedRows(*DBTip, frame().prompts(), [this](DataSet &tips) { return m_rules->deleteTip(tips); });
}

} // namespace base
