// The special tests of the current test beside the test list: sensitivity (starting
// current), creep, and the counting device for tariff 1 and tariff 2. Each group is run when
// its box is ticked, and only then are its values open to change. A counting-device test
// ends either after its time or, with "Выдать энергию", once the source has given its
// energy: the group shows the row that applies, and both keep their values.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QWidget>

class QStackedWidget;

namespace base {

class DBCheckBox;
class DBNumberEdit;
class EditDataSet;

class SpecialTestsPanel : public QWidget
{
    Q_OBJECT
public:
    SpecialTestsPanel(EditDataSet &tests, QWidget *parent = nullptr);

    /// One group: its box and the fields it opens.
    struct Group
    {
        QGroupBox *box = nullptr;
        DBCheckBox *ticked = nullptr;
        QWidget *fields = nullptr;        ///< enabled exactly while `ticked` is
        DBCheckBox *energy = nullptr;     ///< "Выдать энергию" (counting device only)
        QStackedWidget *ending = nullptr; ///< the time row or the energy row (counting device only)
    };
    Group Sensitivity, Samochod, CountDevice, CountDevice1;

    /// Every control that edits the test, for the window to tell when one is entered or left.
    QList<QWidget *> controls() const;

    // The rules of one group, run whenever its boxes change (by the user or with the row).
    void DBCBSensitivityClick() { applyTicked(Sensitivity); }
    void DBCBSamochodClick() { applyTicked(Samochod); }
    void DBCBCountDeviceClick() { applyTicked(CountDevice); }
    void DBCBCountDevice1Click() { applyTicked(CountDevice1); }
    void DBEnergyClick() { applyEnergy(CountDevice); }
    void DBEnergy1Click() { applyEnergy(CountDevice1); }

private:
    struct Names; // the component names of one group
    Group makeGroup(const Names &names, bool countDevice);
    DBNumberEdit *number(QWidget *parent, const QString &field, const QString &caption, double max, int decimals = 0);
    void applyTicked(const Group &group);
    void applyEnergy(const Group &group);

    EditDataSet &m_tests;
};

} // namespace base
