/*
 * Builds the "Данные для протокола" controls and moves values between them and ProtocolSettings.
 * build creates both group boxes with their edits as children of the given widget and returns a
 * struct of pointers. buildDialog uses it on a dialog and adds an OK button and a fixed-size
 * layout. put and settings copy the same eight fields in opposite directions.
 * giveBackProtocolNumber acts only while auto-increment is checked. The pointers start null, so
 * build or buildDialog must run before any other member is called.
 */
#include "common/ProtocolSettingsForm.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Blanks around the caption are left out of the accessible name, so a label text with a trailing
// space still gives a clean name.
QLineEdit *edit(QWidget *parent, const QString &name, const QString &caption)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(caption.trimmed());
    return e;
}

} // namespace

ProtocolSettingsForm ProtocolSettingsForm::build(QWidget *form, const QString &certificateLabel)
{
    ProtocolSettingsForm f;
    f.GBProtocol = new QGroupBox(QStringLiteral("Протокол"), form);
    f.GBProtocol->setObjectName(QStringLiteral("GBProtocol"));
    f.CBAuto = new QCheckBox(QStringLiteral("Автоинкримент номера протокола"), f.GBProtocol);
    f.CBAuto->setObjectName(QStringLiteral("CBAuto"));
    f.ENumProt = edit(f.GBProtocol, QStringLiteral("ENumProt"), QStringLiteral("Номер протокола"));
    // The filter is made a child of the edit, so it is deleted together with it.
    f.ENumProt->installEventFilter(new ProtocolNumberKeyFilter(f.ENumProt));
    f.EPPover = edit(f.GBProtocol, QStringLiteral("EPPover"), QStringLiteral("Предприятие поверитель"));
    f.EMakerPov = edit(f.GBProtocol, QStringLiteral("EMakerPov"), QStringLiteral("Поверку произвел"));
    // In the form layout the check box spans the whole row, and each edit gets its caption as the
    // label on the left.
    auto *pf = new QFormLayout(f.GBProtocol);
    pf->addRow(f.CBAuto);
    pf->addRow(QStringLiteral("Номер протокола"), f.ENumProt);
    pf->addRow(QStringLiteral("Предприятие поверитель"), f.EPPover);
    pf->addRow(QStringLiteral("Поверку произвел"), f.EMakerPov);

    f.GBInstallation = new QGroupBox(QStringLiteral("Установка"), form);
    f.GBInstallation->setObjectName(QStringLiteral("GBInstallation"));
    f.ENumUst = edit(f.GBInstallation, QStringLiteral("ENumUst"), QStringLiteral("Номер установки"));
    f.ENumSv = edit(f.GBInstallation, QStringLiteral("ENumSv"), certificateLabel);
    f.Eot = edit(f.GBInstallation, QStringLiteral("Eot"), QStringLiteral("Срок действия свидетельства от"));
    f.EDo = edit(f.GBInstallation, QStringLiteral("EDo"), QStringLiteral("Срок действия свидетельства до"));
    // The validity period is one row of split labels ("от", "до"), so Eot and EDo carry the full
    // wording only in their accessible names.
    auto *validity = new QHBoxLayout;
    validity->addWidget(new QLabel(QStringLiteral("Срок действия свидетельства "), f.GBInstallation));
    validity->addWidget(new QLabel(QStringLiteral("от"), f.GBInstallation));
    validity->addWidget(f.Eot);
    validity->addWidget(new QLabel(QStringLiteral("до"), f.GBInstallation));
    validity->addWidget(f.EDo);
    auto *inf = new QFormLayout(f.GBInstallation);
    inf->addRow(QStringLiteral("Номер установки"), f.ENumUst);
    inf->addRow(certificateLabel, f.ENumSv);
    inf->addRow(validity);
    // The struct is returned by value and only copies pointers. The widgets belong to their Qt
    // parents, not to the struct.
    return f;
}

void ProtocolSettingsForm::buildDialog(QDialog *dialog, const QString &objectName, const QString &certificateLabel)
{
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(QStringLiteral("Данные для протокола"));
    // This hint and SetFixedSize below keep the dialog from being resized.
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    *this = build(dialog, certificateLabel);

    auto *ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("BOk"));
    // As the default button, OK takes Enter. Only accept is connected, so closing the window by
    // its frame rejects the dialog.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);

    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(GBProtocol);
    layout->addWidget(GBInstallation);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // With SetFixedSize the dialog takes the size its layout asks for and keeps it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ProtocolSettingsForm::put(const ProtocolSettings &s) const
{
    // No check is made here: every value is shown as stored, even text that the protocol-number
    // filter would not let the user type.
    CBAuto->setChecked(s.autoIncrement);
    EPPover->setText(s.verifier);
    EMakerPov->setText(s.verifiedBy);
    ENumProt->setText(s.protocolNumber);
    ENumUst->setText(s.installationNumber);
    ENumSv->setText(s.certificateNumber);
    Eot->setText(s.validFrom);
    EDo->setText(s.validUntil);
}

ProtocolSettings ProtocolSettingsForm::settings() const
{
    ProtocolSettings s;
    s.autoIncrement = CBAuto->isChecked();
    s.protocolNumber = ENumProt->text();
    s.verifier = EPPover->text();
    s.verifiedBy = EMakerPov->text();
    s.installationNumber = ENumUst->text();
    s.certificateNumber = ENumSv->text();
    s.validFrom = Eot->text();
    s.validUntil = EDo->text();
    return s;
}

void ProtocolSettingsForm::giveBackProtocolNumber(RegistryIni &registry, const QString &number) const
{
    // With auto-increment off, the edit keeps whatever the user typed and nothing is stored.
    if (!CBAuto->isChecked())
        return;
    ENumProt->setText(number);
    storeProtocolNumber(registry, number);
}
