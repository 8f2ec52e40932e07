/*
 * Holds the protocol data in a dialog. The shared protocol settings form is built into it, its two
 * group captions are made bold, and its editors are kept as members. SFDataProtShow fills the form
 * from the registry and SFDataProtClose stores the form's settings back. When automatic numbering
 * is checked, RaiseProtocolNumber raises the shown protocol number and writes it to the registry.
 */
#include "base/shell/SFDataProt.h"

#include "common/RegistryIni.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace base {

namespace {

/// Bold group captions over controls in the normal font.
void boldCaption(QGroupBox *group)
{
    QFont normal = group->font();
    normal.setBold(false); // set, not inherited: the controls keep it under a bold group
    QFont bold = normal;
    bold.setBold(true);
    group->setFont(bold);
    // Only direct children get the normal font; the group's caption stays bold, and widgets nested
    // deeper inherit from their parent.
    for (QWidget *child : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setFont(normal);
}

} // namespace

SFDataProt::SFDataProt(RegistryIni &registry, QWidget *parent) : QDialog(parent), m_registry(registry)
{
    setObjectName(QStringLiteral("SFDataProt"));
    setWindowTitle(QStringLiteral("Данные для протокола"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    m_form = ProtocolSettingsForm::build(this, QStringLiteral("Свидетельство о поверке установки №"));
    boldCaption(m_form.GBProtocol);
    boldCaption(m_form.GBInstallation);
    CBAuto = m_form.CBAuto;
    ENumProt = m_form.ENumProt;
    EPPover = m_form.EPPover;
    EMakerPov = m_form.EMakerPov;
    ENumUst = m_form.ENumUst;
    ENumSv = m_form.ENumSv;
    Eot = m_form.Eot;
    EDo = m_form.EDo;

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_form.GBProtocol);
    layout->addWidget(m_form.GBInstallation);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void SFDataProt::SFDataProtShow()
{
    m_form.show(ProtocolSettings::load(m_registry));
}

bool SFDataProt::SFDataProtClose()
{
    return settings().store(m_registry);
}

bool SFDataProt::RaiseProtocolNumber(QString *error)
{
    // With automatic numbering off, the number stays as typed and the call succeeds.
    if (!CBAuto->isChecked())
        return true;
    const std::optional<QString> raised = raiseProtocolNumberStrict(ENumProt->text(), error);
    // A number that cannot be raised leaves the field unchanged, with the error text set by
    // raiseProtocolNumberStrict.
    if (!raised)
        return false;
    ENumProt->setText(*raised);
    // The field already shows the raised number when storing fails, so the field and the registry
    // can differ until the next load.
    if (!storeProtocolNumber(m_registry, *raised)) {
        if (error)
            *error = m_registry.lastError();
        return false;
    }
    return true;
}

} // namespace base
