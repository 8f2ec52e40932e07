// The rules that guard the meter types. They are installed on the data module's dataset
// ADOTip, so they hold for every change made through it: a cell of the grid, a field of the
// panel, the navigator, the post that leaving a row or closing the program makes.
//
// Every field the controller needs to set up a stand and to compute a meter's error is
// filled, and the pair of type name and identifier names one type only: the controller
// and the protocols offer the types by that pair. A type an archived run refers to stays,
// since the run's protocols are made from it.
#pragma once

#include "base/editors/RowDelete.h"

#include <QString>
#include <QVariant>

#include <optional>

class Prompts;

namespace base {

class DataSet;
class EditDataSet;
class TDM;

/// "Необходимо заполнить все поля данных!!!"
inline const QString TipFieldsMissing = QStringLiteral("Необходимо заполнить все поля данных!!!");
/// "Запись с таким типом и идентификатором счетчика уже существует!!!"
inline const QString TipPairTaken = QStringLiteral("Запись с таким типом и идентификатором счетчика уже существует!!!");
/// "Данные типа счетчика используются в архиве.Даный тип счетчика не может быть удален."
inline const QString TipInArchive =
    QStringLiteral("Данные типа счетчика используются в архиве.Даный тип счетчика не может быть удален.");

/// Letter case of a type name or identifier as the comparison of types ignores it, in
/// every alphabet: each character folded on its own, so the length stays the same.
QString foldedCase(const QString &text);

class TipRules
{
public:
    /// Installs the rules on `dm`'s ADOTip; refusals are told through `prompts`.
    TipRules(TDM &dm, Prompts &prompts);
    ~TipRules();
    TipRules(const TipRules &) = delete;
    TipRules &operator=(const TipRules &) = delete;

    /// Before a type is written: every field filled (a number other than 0, the unit of
    /// the constant chosen), and no other type has the same name and identifier, letter
    /// case aside. A refusal says why; the row keeps what was typed.
    bool ADOTipBeforePost(EditDataSet &tip);
    /// Deletes the current type unless an archived run refers to it (then says so and
    /// keeps it); the look-up and the delete in one write transaction.
    RowDeletion deleteTip(DataSet &tips);

private:
    bool refuse(const QString &text);
    /// Another type than `self` (NULL for a new row) carries this name and identifier;
    /// nullopt when the database cannot tell (shown then; nothing is written).
    std::optional<bool> pairTaken(const QString &tip, const QString &identificator, const QVariant &self);

    TDM &m_dm;
    Prompts &m_prompts;
};

} // namespace base
