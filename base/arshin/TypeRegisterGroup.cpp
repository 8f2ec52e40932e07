#include "base/arshin/TypeRegisterGroup.h"

#include "arshin/LabData.h"
#include "base/arshin/FormControls.h"
#include "base/data/Caption.h"
#include "base/data/EditDataSet.h"
#include "base/data/TDM.h"
#include "common/Prompts.h"

#include <QFormLayout>
#include <QLineEdit>

namespace base {

namespace {

/// The interval as typed: empty is "not set" (0), anything but a whole number is -1, which
/// the register's rule refuses in its own words.
int typedInterval(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const int years = trimmed.toInt(&ok);
    return ok ? years : -1;
}

QString intervalText(int years)
{
    return years > 0 ? QString::number(years) : QString();
}

} // namespace

TypeRegisterGroup::TypeRegisterGroup(TDM &dm, Prompts &prompts, QWidget *parent)
    : QGroupBox(QStringLiteral("ФГИС «Аршин»"), parent), m_dm(dm), m_prompts(prompts)
{
    setObjectName(QStringLiteral("GBArshin"));
    setAccessibleName(title());
    auto *form = new QFormLayout(this);
    using arshinForms::labelledEdit;
    ERegNumber = labelledEdit(this, form, QStringLiteral("EArshinRegNumber"), arshin::caption::RegisterNumber,
                              QStringLiteral("52425-13"));
    EInterval = labelledEdit(this, form, QStringLiteral("EArshinInterval"), arshin::caption::Interval,
                             QStringLiteral("от 1 до 50"));
    EModification = labelledEdit(this, form, QStringLiteral("EArshinModification"), arshin::caption::Modification);
    for (QLineEdit *edit : {ERegNumber, EInterval, EModification})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { commitField(edit); });

    // What was typed for one type is stored before another shows (a row move, a re-read, a
    // new row, a post).
    connect(m_dm.ADOTip, &DataSet::currentRowChanged, this, &TypeRegisterGroup::followCurrentType);
    connect(m_dm.ADOTip, &DataSet::stateChanged, this, &TypeRegisterGroup::followCurrentType);
    followCurrentType();
}

TypeRegisterGroup::~TypeRegisterGroup()
{
    // Fields losing their focus while the window is taken down must not call back into a
    // group that is gone.
    for (QLineEdit *edit : {ERegNumber, EInterval, EModification})
        edit->disconnect(this);
    m_dm.ADOTip->disconnect(this);
}

void TypeRegisterGroup::showData(const arshin::TypeRegister &values)
{
    ERegNumber->setText(values.registerNumber);
    EInterval->setText(intervalText(values.intervalYears));
    EModification->setText(values.modification);
}

bool TypeRegisterGroup::commitField(QLineEdit *edit)
{
    if (m_tip == 0)
        return true;
    arshin::TypeRegister values = m_stored;
    if (edit == ERegNumber)
        values.registerNumber = edit->text().trimmed();
    else if (edit == EInterval)
        values.intervalYears = typedInterval(edit->text());
    else
        values.modification = edit->text().trimmed();
    if (values == m_stored) {
        showKept(edit);
        return true;
    }
    QSqlDatabase db = m_dm.database();
    if (const QString failure = arshin::typeRegister::write(db, m_tip, values); !failure.isEmpty()) {
        // The kept value shows again: what the field shows is what the database keeps.
        showKept(edit);
        m_prompts.error(BaseTitle, failure);
        return false;
    }
    m_stored = values;
    showKept(edit); // as kept: trimmed, an interval of 0 as none
    return true;
}

void TypeRegisterGroup::showKept(QLineEdit *edit)
{
    // This field alone: the others may hold what is typed and not stored yet.
    const QString kept = edit == ERegNumber ? m_stored.registerNumber
                         : edit == EInterval ? intervalText(m_stored.intervalYears)
                                             : m_stored.modification;
    if (edit->text() != kept)
        edit->setText(kept);
}

bool TypeRegisterGroup::commit()
{
    bool stored = true;
    for (QLineEdit *edit : {ERegNumber, EInterval, EModification})
        stored = commitField(edit) && stored;
    return stored;
}

void TypeRegisterGroup::followCurrentType()
{
    commit();
    EditDataSet &types = *m_dm.ADOTip;
    const QVariant key = types.isOpen() && types.state() != DataSet::State::Insert && types.currentRow() >= 0
                             ? types.currentValue(QStringLiteral("PIndex"))
                             : QVariant();
    const qint64 tip = key.isNull() ? 0 : key.toLongLong();
    std::optional<arshin::TypeRegister> values;
    if (tip != 0) {
        QString failure;
        values = arshin::typeRegister::read(m_dm.database(), tip, &failure);
        if (!values)
            m_prompts.error(BaseTitle, QStringLiteral("Данные для ФГИС «Аршин» не прочитаны: ") + failure);
    }
    m_tip = values ? tip : 0;
    m_stored = values.value_or(arshin::TypeRegister{});
    showData(m_stored);
    setEnabled(m_tip != 0);
}

} // namespace base
