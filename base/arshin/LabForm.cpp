/*
 * Edits the lab's register data in a window-modal dialog, with fields grouped into the verifier
 * box and the room's conditions. put() fills the fields from a LabData, and data() reads them back
 * trimmed. showModal reloads the stored set every time it opens, so whatever an earlier Cancel
 * left in the fields is dropped. OK validates the whole set first and then stores it. Only a set
 * that is both valid and stored closes the dialog through accept.
 */
#include "base/arshin/LabForm.h"

#include "base/arshin/FormControls.h"
#include "base/grid/ChildHost.h"
#include "common/Prompts.h"
#include "common/RegistryIni.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace base {

using namespace arshinForms;
namespace caption = arshin::caption;

ArshinLabForm::ArshinLabForm(ChildHost &host, RegistryIni &registry, QWidget *parent)
    : QDialog(parent), m_host(host), m_registry(registry)
{
    setObjectName(QStringLiteral("SFDataArshin"));
    setWindowTitle(QStringLiteral("Данные для ФГИС «Аршин»"));
    setAccessibleName(windowTitle());
    // It holds the main window, not the help window beside it (F1).
    setWindowModality(Qt::WindowModal);

    auto *lab = new QGroupBox(QStringLiteral("Поверитель"), this);
    lab->setObjectName(QStringLiteral("GBLab"));
    auto *labForm = new QFormLayout(lab);
    ECipher = labelledEdit(lab, labForm, QStringLiteral("ECipher"), caption::SignCipher, QStringLiteral("АБВ"));
    ECipher->setToolTip(QStringLiteral("От 1 до 3 заглавных русских букв"));
    EDoc = labelledEdit(lab, labForm, QStringLiteral("EDoc"), caption::DocTitle, QStringLiteral("МП 000-00"));
    EMieta = labelledEdit(lab, labForm, QStringLiteral("EMieta"), caption::EtalonNumber);
    EOwner = labelledEdit(lab, labForm, QStringLiteral("EOwner"), caption::Owner, arshin::PrivatePerson);
    EMetrologist = labelledEdit(lab, labForm, QStringLiteral("EMetrologist"), caption::Metrologist,
                                QStringLiteral("необязательно"));

    auto *room = new QGroupBox(QStringLiteral("Условия поверки"), this);
    room->setObjectName(QStringLiteral("GBConditions"));
    auto *roomForm = new QFormLayout(room);
    ETemp = labelledEdit(room, roomForm, QStringLiteral("ETemp"), caption::Temperature, QStringLiteral("23 °C"));
    EPress = labelledEdit(room, roomForm, QStringLiteral("EPress"), caption::Pressure, QStringLiteral("101,3 кПа"));
    EHum = labelledEdit(room, roomForm, QStringLiteral("EHum"), caption::Humidity, QStringLiteral("60 %"));
    EOther = labelledEdit(room, roomForm, QStringLiteral("EOther"), caption::Other, QStringLiteral("необязательно"));

    CBSignPass = checkBox(this, QStringLiteral("CBSignPass"), QStringLiteral("Знак поверки в паспорте"));
    CBSignMi = checkBox(this, QStringLiteral("CBSignMi"), QStringLiteral("Знак поверки на средстве измерений"));

    QHBoxLayout *buttons = okCancelRow(this, &BOk, &BCancel);
    connect(BOk, &QPushButton::clicked, this, &ArshinLabForm::BOkClick);
    // The lambda captures this. That holds because the F1 action and its connection belong to the
    // dialog itself.
    addHelpKey(this, [this] { m_host.showHelpContext(HelpContext); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lab);
    layout->addWidget(room);
    layout->addWidget(CBSignPass);
    layout->addWidget(CBSignMi);
    layout->addLayout(buttons);
    // Only the width is fixed. The height follows the layout's size hint, so every row and both
    // check boxes fit.
    resize(520, sizeHint().height());
}

bool ArshinLabForm::showModal()
{
    put(arshin::LabData::load(m_registry));
    ECipher->setFocus();
    // This returns true only through accept(). BOkClick reaches accept() only after the data
    // passed validation and were written.
    return m_host.prompts().execDialog(*this);
}

arshin::LabData ArshinLabForm::data() const
{
    arshin::LabData d;
    d.signCipher = ECipher->text().trimmed();
    d.docTitle = EDoc->text().trimmed();
    d.etalonNumber = EMieta->text().trimmed();
    d.owner = EOwner->text().trimmed();
    d.metrologist = EMetrologist->text().trimmed();
    // The braces fill the conditions in declaration order: temperature, pressure, humidity, other.
    // put() reads them back under those names, so reordering the struct's members would silently
    // swap fields here.
    d.conditions = {ETemp->text().trimmed(), EPress->text().trimmed(), EHum->text().trimmed(), EOther->text().trimmed()};
    d.signPass = CBSignPass->isChecked();
    d.signMi = CBSignMi->isChecked();
    return d;
}

void ArshinLabForm::put(const arshin::LabData &d)
{
    ECipher->setText(d.signCipher);
    EDoc->setText(d.docTitle);
    EMieta->setText(d.etalonNumber);
    EOwner->setText(d.owner);
    EMetrologist->setText(d.metrologist);
    ETemp->setText(d.conditions.temperature);
    EPress->setText(d.conditions.pressure);
    EHum->setText(d.conditions.humidity);
    EOther->setText(d.conditions.other);
    CBSignPass->setChecked(d.signPass);
    CBSignMi->setChecked(d.signMi);
}

void ArshinLabForm::BOkClick()
{
    const arshin::LabData d = data();
    // Validation runs before the store, so a set with any problem never reaches the registry. For
    // example, two bad fields give the heading followed by two lines.
    if (const QStringList problems = d.problems(); !problems.isEmpty()) {
        m_host.prompts().error(windowTitle(), QStringLiteral("Данные не сохранены:\n") + problems.join(QLatin1Char('\n')));
        return;
    }
    // A failed registry write also keeps the form open, showing the registry's own message. The
    // typed values stay in place, so OK can be pressed again.
    if (!d.store(m_registry)) {
        m_host.prompts().error(windowTitle(), QStringLiteral("Данные не сохранены: ") + m_registry.lastError());
        return;
    }
    // This is the only accept(), and so the only path on which showModal returns true.
    accept();
}

} // namespace base
