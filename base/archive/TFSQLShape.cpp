// What "Выбор данных" does: the linking rules of the conditions, the choices it holds, and
// running the statement they make.
#include "base/archive/TFSQLShape.h"
#include "base/grid/ChildHost.h"

#include "base/archive/QueryControls.h"
#include "base/archive/TFSQL.h"
#include "base/data/Caption.h"
#include "common/Prompts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace base {

namespace {
// Title of the two warnings about a missing meter type or number; the other refusals carry titles
// of their own.
const QString QueryCaption = QStringLiteral("Выбор данных из архива");
} // namespace

void TFSQLShape::FormCreate()
{
    // Index 0 is the first of the three verdict items added in makeConditionsPage. This runs once,
    // from the constructor, so a later choice stays across shows.
    CBTotalList->setCurrentIndex(0); // "Нет данных"
}

void TFSQLShape::showModal()
{
    // FormShow runs before the modal loop, so the enabling rules and the lookup lists match the
    // current choices and archive before the user sees the dialog.
    FormShow();
    m_frame.prompts().execDialog(*this);
}

void TFSQLShape::FormShow()
{
    // Each rule handler reads only the checked states of its own boxes, so the order of these
    // three calls among themselves does not change the result.
    CheckBoxDataMouseUp();
    RBDataBeforeClick();
    RBResultBeforeClick();
    // What the controller saved since the last time is there to choose from.
    for (LookupList *list : {DBLCTip, DBLCNumber})
        if (const QString failure = list->reread(); !failure.isEmpty())
            m_frame.prompts().error(BaseTitle, failure);
    // Runs after the reread, so "Обозначение" matches whichever type is chosen once the lists hold
    // the current archive.
    DBLCTipCloseUp();
}

void TFSQLShape::CheckBoxDataMouseUp()
{
    // A disabled group box disables its children too, so an unticked condition leaves all its
    // controls inert, whatever radio is set inside.
    GBData->setEnabled(CheckBoxData->isChecked());
    GBMistake->setEnabled(CBMistakeCondition->isChecked());
    GBTip->setEnabled(CBTipIdentB->isChecked());
    DBLCNumber->setEnabled(CBNumberB->isChecked());
    CBTotalList->setEnabled(CBTotalB->isChecked());
    // lockedFields derives from the current choices which columns the ticked conditions need. Such
    // a column is ticked and disabled so it cannot be dropped; when the condition is unticked the
    // box is enabled again but keeps its tick until the user clears it.
    const auto locked = query::lockedFields(choices());
    for (int f = 0; f < query::FieldCount; ++f) {
        if (locked[f])
            fieldBoxes[f]->setChecked(true);
        fieldBoxes[f]->setEnabled(!locked[f]);
    }
}

void TFSQLShape::RBDataBeforeClick()
{
    DTBefore->setEnabled(RBDataBefore->isChecked());
    DTAfter->setEnabled(RBDataAfter->isChecked());
    DTFrom->setEnabled(RBDataFrom->isChecked());
    // The one "от " radio enables both ends of the range, since a range needs both dates.
    DTTo->setEnabled(RBDataFrom->isChecked());
}

void TFSQLShape::RBResultBeforeClick()
{
    ELess->setEnabled(RBResultLess->isChecked());
    EMore->setEnabled(RBResultMore->isChecked());
    EFrom->setEnabled(RBResultFrom->isChecked());
    ETo->setEnabled(RBResultFrom->isChecked());
}

void TFSQLShape::DBLCTipCloseUp()
{
    // The designation is read from the PIdentificator field of the row chosen in the type list.
    EIdentificator->setText(DBLCTip->chosenValue(QStringLiteral("PIdentificator")).toString());
}

void TFSQLShape::ASelectExecute()
{
    // Disabled boxes are the ones a condition locks, and they are already ticked, so skipping them
    // loses nothing.
    for (QCheckBox *box : fieldBoxes)
        if (box->isEnabled())
            box->setChecked(true);
}

void TFSQLShape::ADeSelectExecute()
{
    // A box locked by its condition keeps its tick.
    for (QCheckBox *box : fieldBoxes)
        if (box->isEnabled())
            box->setChecked(false);
}

void TFSQLShape::Notebook1PageChanged(int page)
{
    // Both selection commands act only on the field boxes of page 0, so they are hidden while the
    // conditions page is current.
    ASelect->setVisible(page == 0);
    ADeSelect->setVisible(page == 0);
}

query::QueryChoices TFSQLShape::choices() const
{
    query::QueryChoices c;
    // fieldBoxes is indexed in query::Field order, the same order as c.fields.
    for (int f = 0; f < query::FieldCount; ++f)
        c.fields[f] = fieldBoxes[f]->isChecked();

    c.byDate = CheckBoxData->isChecked();
    // Before is the fallback when neither other radio is checked, matching the radio the
    // constructor checks by default.
    c.dateRule = RBDataAfter->isChecked()  ? query::DateRule::After
                 : RBDataFrom->isChecked() ? query::DateRule::Between
                                           : query::DateRule::Before;
    // All four dates are copied whatever the rule; assembleQuery uses only the ones the chosen
    // rule needs.
    c.before = DTBefore->date();
    c.after = DTAfter->date();
    c.from = DTFrom->date();
    c.to = DTTo->date();

    c.byError = CBMistakeCondition->isChecked();
    c.errorRule = RBResultMore->isChecked()   ? query::ErrorRule::Greater
                  : RBResultFrom->isChecked() ? query::ErrorRule::Between
                                              : query::ErrorRule::Less;
    // Bounds go on as text; turning them into numbers is left to assembleQuery, which refuses with
    // NotANumber.
    c.less = ELess->text();
    c.greater = EMore->text();
    c.lowest = EFrom->text();
    c.highest = ETo->text();

    c.byTip = CBTipIdentB->isChecked();
    c.tipKey = DBLCTip->keyValue();
    c.byNumber = CBNumberB->isChecked();
    c.number = DBLCNumber->keyValue();
    c.byTotal = CBTotalB->isChecked();
    // currentIndex is -1 when the combo has no current item; that is clamped to 0, "Нет данных".
    // For example "Не годен" gives 2.
    c.total = std::max(CBTotalList->currentIndex(), 0);
    return c;
}

void TFSQLShape::AGenerateSQLExecute()
{
    Prompts &prompts = m_frame.prompts();
    const QString queryFailed = QStringLiteral("Ошибка запроса к базе данных !!!");
    // assembleQuery either names a refusal or yields a statement; the statement is dereferenced
    // only after the switch lets Refusal::None through.
    const query::QueryAssembly assembly = query::assembleQuery(choices());
    switch (assembly.refusal) {
    case query::Refusal::None: break;
    case query::Refusal::NoField: prompts.error(QStringLiteral("Запрос"), QStringLiteral("Ни одно поле данных не выбранно")); return;
    case query::Refusal::EmptyBound:
    // No message is shown for these two refusals; the dialog simply stays open.
    case query::Refusal::Reversed: return; // the bounds speak for themselves
    case query::Refusal::NotANumber: prompts.error(QStringLiteral("Ошибка"), queryFailed); return;
    case query::Refusal::NoTip: prompts.warning(QueryCaption, QStringLiteral("Необходимо выбрать тип счетчика ?")); return;
    case query::Refusal::NoNumber: prompts.warning(QueryCaption, QStringLiteral("Необходимо выбрать номер счетчика ?")); return;
    }
    // The query result window of the same main window.
    TFSQL *result = parentWidget() ? parentWidget()->findChild<TFSQL *>() : nullptr;
    // The result window is searched among the children of this dialog's parent window. Without a
    // parent or such a child, nothing runs and the dialog stays open without a message.
    if (!result)
        return;
    // A refused statement leaves the dialog open with every choice, for the user to change.
    if (!result->showQuery(*assembly.statement).isEmpty()) {
        // The engine's own message from showQuery is replaced by the generic text; the result
        // window keeps the refused statement and shows no rows.
        prompts.error(QStringLiteral("Ошибка"), queryFailed);
        return;
    }
    // Ends the modal loop that showModal started through execDialog.
    accept();
}

} // namespace base
