// "Данные для ФГИС «Аршин»" (menu "Настройки"): what the lab sends with every result to the
// state register and no table holds — the verification mark's cipher, the procedure document,
// the installation's number as a reference standard, the usual owner, the metrologist, the
// room's conditions and the usual marks. OK checks every field against the register's rules
// and names all the bad ones in one box (the form stays open, nothing is stored); a good set
// is stored in the registry. "Отмена" leaves what was stored.
#pragma once

#include "arshin/LabData.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class RegistryIni;

namespace base {

class ChildHost;

class ArshinLabForm : public QDialog
{
    Q_OBJECT
public:
    ArshinLabForm(ChildHost &host, RegistryIni &registry, QWidget *parent = nullptr);

    /// Shows the stored data; true when the operator stored new ones with OK.
    bool showModal();

    /// The form's fields as data, and back.
    arshin::LabData data() const;
    void put(const arshin::LabData &data);

    /// OK: checked, stored, closed; or the reasons shown and the form left open.
    void BOkClick();

    QLineEdit *ECipher, *EDoc, *EMieta, *EOwner, *EMetrologist;
    QLineEdit *ETemp, *EPress, *EHum, *EOther;
    QCheckBox *CBSignPass, *CBSignMi;
    QPushButton *BOk, *BCancel;

private:
    ChildHost &m_host;
    RegistryIni &m_registry;
};

} // namespace base
