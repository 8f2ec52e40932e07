// "Типы счетчиков": the meter types the controller offers when a stand is set up and that
// every archived run refers to. The grid DBTip lists them by type name and identifier (a
// title click sorts by that column); the panel "Параметры:" beside it shows and edits the
// other fields of the current type. The rules of the types (TipRules) are installed on the
// data module's ADOTip for as long as the window lives, which is as long as the program.
#pragma once

#include "base/grid/ExpertChild.h"

#include <memory>

class QGroupBox;

namespace base {

class DBGrid;
class TypeRegisterGroup;
class TDM;
class TipRules;

class TFTip : public ExpertChild
{
    Q_OBJECT
public:
    TFTip(ChildHost &frame, TDM &dm);
    ~TFTip() override;

    DBGrid *DBTip;       ///< ADOTip: "Тип счетчика", "Идентификатор"; a title click sorts
    QGroupBox *PParams;  ///< "Параметры:": one control per further field of the current type
    /// "ФГИС «Аршин»": the current type's register number, interval and modification, kept
    /// beside the type and stored field by field
    TypeRegisterGroup *PArshin;

    TipRules &rules() const { return *m_rules; }

    /// "Удалить запись" (Ctrl+Del) while the grid is the active control: after one
    /// question, the selected types (or all, or the current one), each unless the archive
    /// uses it.
    void DataSetDelete1Execute();

protected:
    /// A field of the panel left for another control of the window: no grid is current.
    /// A click on the toolbar beside its buttons: no row selected.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildParams(QWidget *parent);

    TDM &m_dm;
    std::unique_ptr<TipRules> m_rules;
};

} // namespace base
