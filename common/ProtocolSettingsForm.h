// The controls of "Данные для протокола", laid out alike in both programs: the group
// "Протокол" (auto-increment, protocol number, verifying organisation, who verified) and the
// group "Установка" (installation number, its certificate, the certificate's validity),
// labels on the left. The protocol number takes digits only.
#pragma once

#include "common/ProtocolSettings.h"

class QCheckBox;
class RegistryIni;
class QDialog;
class QGroupBox;
class QLineEdit;
class QWidget;

struct ProtocolSettingsForm
{
    QGroupBox *GBProtocol = nullptr;     ///< "Протокол"
    QGroupBox *GBInstallation = nullptr; ///< "Установка"
    QCheckBox *CBAuto = nullptr;         ///< "Автоинкримент номера протокола"
    QLineEdit *ENumProt = nullptr, *EPPover = nullptr, *EMakerPov = nullptr;
    QLineEdit *ENumUst = nullptr, *ENumSv = nullptr, *Eot = nullptr, *EDo = nullptr;

    /// Makes the two groups as children of `form` (the caller places them);
    /// `certificateLabel` is the one text the programs word differently.
    static ProtocolSettingsForm build(QWidget *form, const QString &certificateLabel);
    /// Lays the form out on `dialog` ("Данные для протокола", fixed size): the two groups and
    /// an "OK" that closes it. The controls become this form's.
    void buildDialog(QDialog *dialog, const QString &objectName, const QString &certificateLabel);

    /// Puts `s` into the controls.
    void put(const ProtocolSettings &s) const;
    /// What the controls hold now.
    ProtocolSettings settings() const;
    /// A number raised for a protocol that then was not made is taken back (shown and
    /// stored), so that the failure leaves no gap; best effort, a gap never repeats a number.
    void giveBackProtocolNumber(RegistryIni &registry, const QString &number) const;
};
