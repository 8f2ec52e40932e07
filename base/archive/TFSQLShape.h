// "Выбор данных" (the main window's "Выбор данных из архива"): which archive columns to see,
// ticked on the page "Параметры запроса", and which conditions the rows must meet, on the
// page "Условия выбора ". "Выполнить запрос" builds the statement, runs it and shows the
// result in "Данные из архива". The dialog lives as long as the program, so everything the
// user set stays for the next query.
//
// A ticked condition ticks and locks the column it is about (a number condition shows the
// number, and so on), whether the box was clicked or toggled from the keyboard; an unticked
// one unlocks it and leaves its tick.
#pragma once

#include "base/archive/QueryStatement.h"

#include <QDialog>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QToolBar;

namespace base {

class BoundEdit;
class LookupList;
class TDM;
class ChildHost;

class TFSQLShape : public QDialog
{
    Q_OBJECT
public:
    /// A child of the main window; the result goes to its "Данные из архива".
    /// `window`: the main window it belongs to.
    TFSQLShape(ChildHost &frame, QWidget *window, TDM &dm);

    int helpContext() const { return 9; }

    /// FormShow, then the dialog modally until a query ran or the user closed it.
    void showModal();

    // Handlers, named as the user's commands are.
    void FormCreate(); ///< "Нет данных" in the verdict list
    /// The linking rules, then the archive's types and meter numbers read again (a choice
    /// that is still there stays chosen).
    void FormShow();
    /// The linking rules: each condition enables its controls and ticks and locks its column.
    void CheckBoxDataMouseUp();
    void RBDataBeforeClick();   ///< only the dates of the chosen "до" / "после" / "от " are enabled
    void RBResultBeforeClick(); ///< only the values of "меньше" / "больше" / "от " are enabled
    void DBLCTipCloseUp();      ///< "Обозначение" shows the designation of the chosen type
    void ASelectExecute();      ///< "Выделить все": every field box not locked ticked
    void ADeSelectExecute();    ///< "Снять выделение": every field box not locked unticked
    void Notebook1PageChanged(int page);
    /// "Выполнить запрос": the statement built, run and shown, and the dialog closed; a
    /// refusal is told (or, for empty or reversed bounds, not) and the dialog stays open.
    void AGenerateSQLExecute();

    /// What the controls hold now.
    query::QueryChoices choices() const;

    QToolBar *ToolBar;
    QAction *AGenerateSQL; ///< "Выполнить запрос"
    QAction *ASelect;      ///< "Выделить все"
    QAction *ADeSelect;    ///< "Снять выделение"
    QTabWidget *Notebook1; ///< "Параметры запроса", "Условия выбора "

    std::array<QCheckBox *, query::FieldCount> fieldBoxes{}; ///< CBDate … CBminMeasure, by query::Field

    QCheckBox *CheckBoxData;       ///< "По дате поверки"
    QGroupBox *GBData;             ///< "Дата поверки"
    QRadioButton *RBDataBefore;    ///< "до"
    QRadioButton *RBDataAfter;     ///< "после"
    QRadioButton *RBDataFrom;      ///< "от "
    QDateEdit *DTBefore, *DTAfter, *DTFrom, *DTTo;

    QCheckBox *CBMistakeCondition; ///< "По значению погрешности"
    QGroupBox *GBMistake;          ///< "Значения погрешности"
    QRadioButton *RBResultLess;    ///< "меньше"
    QRadioButton *RBResultMore;    ///< "больше"
    QRadioButton *RBResultFrom;    ///< "от "
    BoundEdit *ELess, *EMore, *EFrom, *ETo;

    QCheckBox *CBTipIdentB;        ///< "По типу и обозначению"
    QGroupBox *GBTip;              ///< "Тип и обозначение счетчика "
    LookupList *DBLCTip;           ///< "Тип ": the (type, designation) pairs of the archive
    QLineEdit *EIdentificator;     ///< "Обозначение", read-only

    QCheckBox *CBNumberB;          ///< "По номеру счетчика"
    LookupList *DBLCNumber;        ///< the meter numbers of the archive

    QCheckBox *CBTotalB;           ///< "По итогу поверки"
    QComboBox *CBTotalList;        ///< "Нет данных", "Годен", "Не годен"

private:
    QWidget *makeFieldsPage();
    QWidget *makeConditionsPage();
    QGroupBox *makeDateGroup();
    QGroupBox *makeMistakeGroup();
    QGroupBox *makeTipGroup();

    ChildHost &m_frame;
    TDM &m_dm;
};

} // namespace base
