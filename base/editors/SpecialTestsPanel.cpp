/*
 * Builds four group boxes of special tests with one builder, `makeGroup`, and binds every checkbox
 * and number edit to a field of the tests dataset. Each group's field names come from a `Names`
 * part and tail, so the two counting-device groups differ only by the tail "1". A group's tick box
 * enables its fields. A counting-device group also gets an energy box, which switches a stacked
 * widget between the time row and the energy row. The `toggled` signals run these rules on every
 * change, and the constructor runs them once at the start.
 */
#include "base/editors/SpecialTestsPanel.h"

#include "base/editors/DBControls.h"
#include "base/data/EditDataSet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace base {

/// "Sensitivity" and "" give the fields PSensitivityT …, the box DBCBSensitivity on
/// PSensitivityCB; "CountDevice" and "1" give PCountDeviceT1 …, DBCBCountDevice1, DBEnergy1
/// on PEnergyCB1 and PCountEnergy1.
struct SpecialTestsPanel::Names
{
    // Joined between "P" and the kind of field; together with `tail` it also forms the object
    // names of the box, the tick box and the rows.
    QString part;
    QString tail;
    QString caption;

    // For example, part "CountDevice", tail "1" and what "U" give "PCountDeviceU1"; with tail ""
    // the same call gives "PCountDeviceU".
    QString field(const char *what) const { return QStringLiteral("P") + part + QLatin1String(what) + tail; }
};

namespace {

// The buddy ties a caption to the control it names; unit captions such as "мин" pass none.
QLabel *label(const QString &text, QWidget *parent, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text, parent);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

} // namespace

// `makeGroup` and `number` read `m_tests`, so the member is bound in the initializer list before
// any group is built.
SpecialTestsPanel::SpecialTestsPanel(EditDataSet &tests, QWidget *parent) : QWidget(parent), m_tests(tests)
{
    setObjectName(QStringLiteral("PSpecialTests"));
    setAccessibleName(QStringLiteral("Специальные тесты"));
    // A Group holds only pointers to widgets parented to this panel, so returning it by value
    // keeps the widgets in place.
    Sensitivity = makeGroup({QStringLiteral("Sensitivity"), {}, QStringLiteral("Чувствительность")}, false);
    Samochod = makeGroup({QStringLiteral("Samochod"), {}, QStringLiteral("Самоход")}, false);
    CountDevice = makeGroup({QStringLiteral("CountDevice"), {}, QStringLiteral("Счетное устройство (Тариф 1)")}, true);
    // Every group must exist before the read-only lookup below, which finds the creep current edit
    // by the name `number` gives it, the field name "PSamochodI".
    CountDevice1 = makeGroup({QStringLiteral("CountDevice"), QStringLiteral("1"), QStringLiteral("Счетное устройство (Тариф 2)")}, true);
    // The starting current of the creep test is none: the meter must not run without load.
    findChild<DBNumberEdit *>(QStringLiteral("PSamochodI"))->setReadOnly(true);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Sensitivity.box, 0, 0);
    layout->addWidget(Samochod.box, 0, 1);
    layout->addWidget(CountDevice.box, 1, 0);
    layout->addWidget(CountDevice1.box, 1, 1);
    // The empty third row takes the spare height, so the groups stay at the top.
    layout->setRowStretch(2, 1);

    // `toggled` also fires when a box's state is set from code, so the rules follow a change of
    // the current row as well as a click.
    connect(Sensitivity.ticked, &QCheckBox::toggled, this, &SpecialTestsPanel::DBCBSensitivityClick);
    connect(Samochod.ticked, &QCheckBox::toggled, this, &SpecialTestsPanel::DBCBSamochodClick);
    connect(CountDevice.ticked, &QCheckBox::toggled, this, &SpecialTestsPanel::DBCBCountDeviceClick);
    connect(CountDevice1.ticked, &QCheckBox::toggled, this, &SpecialTestsPanel::DBCBCountDevice1Click);
    connect(CountDevice.energy, &QCheckBox::toggled, this, &SpecialTestsPanel::DBEnergyClick);
    connect(CountDevice1.energy, &QCheckBox::toggled, this, &SpecialTestsPanel::DBEnergy1Click);
    // `toggled` fires only on a change, so the state the boxes already have is applied here once.
    for (const Group *g : {&Sensitivity, &Samochod, &CountDevice, &CountDevice1}) {
        applyTicked(*g);
        // Only the counting-device groups have `energy` and `ending`, and `applyEnergy` uses both.
        if (g->energy)
            applyEnergy(*g);
    }
    // Without a test there is nothing to edit.
    const auto followRow = [this] { setEnabled(m_tests.currentRow() >= 0); };
    connect(&m_tests, &DataSet::currentRowChanged, this, followRow);
    // Called once so that the panel is disabled from the start when the dataset has no current
    // row.
    followRow();
}

DBNumberEdit *SpecialTestsPanel::number(QWidget *parent, const QString &field, const QString &caption, double max,
                                        int decimals)
{
    // The field name is also the object name, which the lookup in the constructor relies on.
    auto *edit = new DBNumberEdit(m_tests, field, field, caption, parent);
    // Every number starts at zero; the energy edit then narrows its own range.
    edit->setRange(0, max, decimals);
    return edit;
}

SpecialTestsPanel::Group SpecialTestsPanel::makeGroup(const Names &n, bool countDevice)
{
    Group g;
    g.box = new QGroupBox(this);
    g.box->setObjectName(QStringLiteral("GB") + n.part + n.tail);
    g.box->setAccessibleName(n.caption);
    // The tick box's field puts "CB" before the tail, so CountDevice1 binds "PCountDeviceCB1" and
    // gets the object name "DBCBCountDevice1".
    g.ticked = new DBCheckBox(m_tests, n.field("CB"), QStringLiteral("DBCB") + n.part + n.tail, n.caption, g.box);
    g.fields = new QWidget(g.box);
    auto *boxLayout = new QVBoxLayout(g.box);
    boxLayout->addWidget(g.ticked);
    boxLayout->addWidget(g.fields);

    auto *grid = new QGridLayout(g.fields);
    grid->setContentsMargins(0, 0, 0, 0);
    // The next free row of the fields grid, shared by both branches and by `addRow`.
    int row = 0;

    // The time row: "Время теста " minutes "мин" seconds "сек".
    auto *time = new QWidget(g.fields);
    time->setObjectName(QStringLiteral("RowTime") + n.part + n.tail);
    auto *timeLayout = new QHBoxLayout(time);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    DBNumberEdit *minutes = number(time, n.field("T"), QStringLiteral("Время теста, мин"), 300);
    DBNumberEdit *seconds = number(time, n.field("TSec"), QStringLiteral("Время теста, сек"), 60);
    timeLayout->addWidget(label(QStringLiteral("Время теста "), time, minutes));
    timeLayout->addWidget(minutes);
    timeLayout->addWidget(label(QStringLiteral("мин"), time));
    timeLayout->addWidget(seconds);
    timeLayout->addWidget(label(QStringLiteral("сек"), time));

    if (countDevice) {
        g.energy = new DBCheckBox(m_tests, QStringLiteral("PEnergyCB") + n.tail, QStringLiteral("DBEnergy") + n.tail,
                                  QStringLiteral("Выдать энергию"), g.fields);
        // The energy box takes row 0 across both columns, and the stacked ending comes right below
        // it.
        grid->addWidget(g.energy, row++, 0, 1, 2);
        // The energy row, in the time row's place.
        auto *energy = new QWidget(g.fields);
        energy->setObjectName(QStringLiteral("RowEnergy") + n.part + n.tail);
        auto *energyLayout = new QHBoxLayout(energy);
        energyLayout->setContentsMargins(0, 0, 0, 0);
        DBNumberEdit *kWh = number(energy, QStringLiteral("PCountEnergy") + n.tail, QStringLiteral("Энергия, кВт*ч"), 300, 4);
        // kWh to four places; a dose is never below 0.2 Wh.
        kWh->setRange(0.0002, 300, 4).setStep(0.0001);
        energyLayout->addWidget(label(QStringLiteral("Энергия"), energy, kWh));
        energyLayout->addWidget(kWh);
        energyLayout->addWidget(label(QStringLiteral("кВт*ч"), energy));
        energyLayout->addStretch();
        // The page order matters: time is page 0 and energy is page 1, as `applyEnergy` expects.
        g.ending = new QStackedWidget(g.fields);
        g.ending->setObjectName(QStringLiteral("SW") + n.part + n.tail);
        g.ending->addWidget(time);
        g.ending->addWidget(energy);
        grid->addWidget(g.ending, row++, 0, 1, 2);
    } else {
        // Without a counting device the time row is row 0, so the point rows start one row higher
        // than in a counting-device group.
        grid->addWidget(time, row++, 0, 1, 2);
    }

    // Caption in column 0 and edit in column 1, then the row advances; the edit is the label's
    // buddy.
    const auto addRow = [&](const QString &caption, DBNumberEdit *edit) {
        grid->addWidget(label(caption, g.fields, edit), row, 0);
        grid->addWidget(edit, row++, 1);
    };
    addRow(QStringLiteral("Напряжение(%)"), number(g.fields, n.field("U"), QStringLiteral("Напряжение(%)"), 120));
    // The current is a percentage of up to 1500 with three decimals.
    addRow(QStringLiteral("Ток(%)"), number(g.fields, n.field("I"), QStringLiteral("Ток(%)"), 1500, 3));
    addRow(QStringLiteral("Номер точки"), number(g.fields, n.field("N"), QStringLiteral("Номер точки"), 120));
    return g;
}

QList<QWidget *> SpecialTestsPanel::controls() const
{
    QList<QWidget *> all;
    // `findChildren` searches recursively, so these include the energy boxes and all fields of the
    // hidden stack pages.
    for (QCheckBox *box : findChildren<QCheckBox *>())
        all << box;
    for (DBNumberEdit *edit : findChildren<DBNumberEdit *>())
        all << edit;
    return all;
}

void SpecialTestsPanel::applyTicked(const Group &group)
{
    // Disabling the container disables every field under it, the energy box and both stack pages
    // too.
    group.fields->setEnabled(group.ticked->isChecked());
}

void SpecialTestsPanel::applyEnergy(const Group &group)
{
    // Checked shows page 1 (energy), unchecked shows page 0 (time); the other page keeps its
    // values.
    group.ending->setCurrentIndex(group.energy->isChecked() ? 1 : 0);
}

} // namespace base
