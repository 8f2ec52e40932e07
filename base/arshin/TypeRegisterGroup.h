// The group "ФГИС «Аршин»" of the meter types editor: the current type's number in the state
// register, its verification interval and its modification. They live in a table of their
// own beside TTip, so they are written on their own, not with the type's row: a field is
// stored when the operator leaves it (or presses Enter; a window minimized or closed takes the
// focus away too), and whatever is still typed is stored before the group shows another type.
// A value the register would refuse is named in a box and the field shows the stored value
// again.
// A type not yet posted has no key to keep anything under: the group is disabled then.
#pragma once

#include "arshin/TypeRegister.h"

#include <QGroupBox>

class Prompts;
class QLineEdit;

namespace base {

class TDM;

class TypeRegisterGroup : public QGroupBox
{
    Q_OBJECT
public:
    TypeRegisterGroup(TDM &dm, Prompts &prompts, QWidget *parent = nullptr);
    ~TypeRegisterGroup() override;

    QLineEdit *ERegNumber;    ///< "Номер в госреестре"
    QLineEdit *EInterval;     ///< "Межповерочный интервал, лет": empty or 0 for none
    QLineEdit *EModification; ///< "Модификация"

    /// Stores every field that differs from what is kept for the type shown; false when one
    /// was refused (its box has been shown, the field shows the kept value again).
    bool commit();
    /// Shows what is kept for the current type row (after storing what was typed).
    void followCurrentType();

private:
    bool commitField(QLineEdit *field);
    void showData(const arshin::TypeRegister &values);
    void showKept(QLineEdit *field);

    TDM &m_dm;
    Prompts &m_prompts;
    qint64 m_tip = 0;             ///< TTip.PIndex shown; 0 while none (disabled)
    arshin::TypeRegister m_stored; ///< what the database keeps for m_tip
};

} // namespace base
