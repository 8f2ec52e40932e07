/*
 * Shows the protocol header data in a dialog, filling its controls from the registry through
 * ProtocolSettings on creation and writing them back on store.
 */
#include "bench/data/TFdataReport.h"

#include "common/ProtocolSettings.h"
#include "common/RegistryIni.h"

#include <QCheckBox>
#include <QLineEdit>

namespace bench {

TFdataReport::TFdataReport(RegistryIni &registry, QWidget *parent) : QDialog(parent), m_registry(registry)
{
    buildDialog(this, QStringLiteral("TFdataReport"), QStringLiteral("Свидетельство о поверке установки номер"));
    load();
}

void TFdataReport::load()
{
    put(ProtocolSettings::load(m_registry));
}

bool TFdataReport::store()
{
    return settings().store(m_registry);
}

bool TFdataReport::RaiseProtocolNumber(QString *error)
{
    // With auto-increment off, the number is left as it is and true is returned.
    if (!CBAuto->isChecked())
        return true;
    const QString raised = raiseProtocolNumberTolerant(ENumProt->text());
    if (!storeProtocolNumber(m_registry, raised)) {
        *error = m_registry.lastError();
        return false;
    }
    // The field changes only after the store succeeds; on failure it keeps the old number.
    ENumProt->setText(raised);
    return true;
}

} // namespace bench
