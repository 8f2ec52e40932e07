/*
 * Loads and stores the protocol header panel through RegistryIni, with the controls coming from
 * ProtocolSettingsForm's buildDialog. SFDataProtShow fills them from the registry, and
 * SFDataProtClose writes them back. RaiseProtocolNumber bumps the number only after the registry
 * has accepted it.
 */
#include "base/reports/SFDataProt.h"

#include "common/RegistryIni.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>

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
    for (QWidget *child : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setFont(normal);
}

} // namespace

SFDataProt::SFDataProt(RegistryIni &registry, QWidget *parent) : QDialog(parent), m_registry(registry)
{
    buildDialog(this, QStringLiteral("SFDataProt"), QStringLiteral("Свидетельство о поверке установки №"));
    boldCaption(GBProtocol);
    boldCaption(GBInstallation);
}

void SFDataProt::SFDataProtShow()
{
    put(ProtocolSettings::load(m_registry));
}

bool SFDataProt::SFDataProtClose()
{
    return settings().store(m_registry);
}

bool SFDataProt::RaiseProtocolNumber(QString *error)
{
    if (!CBAuto->isChecked())
        return true;
    const std::optional<QString> raised = raiseProtocolNumberStrict(ENumProt->text(), error);
    if (!raised)
        return false;
    // The text box keeps its old number until the raised one is stored, so a failed write leaves
    // the panel and the registry agreeing.
    if (!storeProtocolNumber(m_registry, *raised)) {
        if (error)
            *error = m_registry.lastError();
        return false;
    }
    ENumProt->setText(*raised);
    return true;
}

} // namespace base
