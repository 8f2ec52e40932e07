#include "bench/data/TFdataReport.h"

#include "common/ProtocolSettings.h"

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

void TFdataReport::store()
{
    settings().store(m_registry);
}

void TFdataReport::RaiseProtocolNumber()
{
    if (!CBAuto->isChecked())
        return;
    ENumProt->setText(raiseProtocolNumberTolerant(ENumProt->text()));
    storeProtocolNumber(m_registry, ENumProt->text());
}

} // namespace bench
