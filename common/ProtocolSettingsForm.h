// The controls of "Данные для протокола", laid out alike in both programs: the group
// "Протокол" (auto-increment, protocol number, verifying organisation, who verified) and the
// group "Установка" (installation number, its certificate, the certificate's validity),
// labels on the left. The protocol number takes digits only.
#pragma once

#include "common/ProtocolSettings.h"

class QCheckBox;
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

    /// Puts `s` into the controls.
    void show(const ProtocolSettings &s) const;
    /// What the controls hold now.
    ProtocolSettings settings() const;
};
