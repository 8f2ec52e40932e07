#include "bench/data/TFdataReport.h"

#include "common/ProtocolSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace bench {

TFdataReport::TFdataReport(RegistryIni &registry, QWidget *parent) : QDialog(parent), m_registry(registry)
{
    setObjectName(QStringLiteral("TFdataReport"));
    setWindowTitle(QStringLiteral("Данные для протокола"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    m_form = ProtocolSettingsForm::build(this, QStringLiteral("Свидетельство о поверке установки номер"));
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
    load();
}

void TFdataReport::load()
{
    m_form.show(ProtocolSettings::load(m_registry));
}

ProtocolSettings TFdataReport::settings() const
{
    return m_form.settings();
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
