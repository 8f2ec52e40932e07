// "Данные для протокола" of the controller: the protocol header data the group protocol
// prints, kept in the registry key shared with the database program.
#pragma once

#include "common/ProtocolSettingsForm.h"

#include <QDialog>

class RegistryIni;

namespace bench {

class TFdataReport : public QDialog, public ProtocolSettingsForm
{
    Q_OBJECT
public:
    explicit TFdataReport(RegistryIni &registry, QWidget *parent = nullptr);

    /// Puts the registry copy into the controls (on creation and every time it is shown).
    void load();
    /// Writes the controls to the registry (when it closes); false when the registry could
    /// not be written (its reason in registry().lastError()).
    bool store();
    /// Before a protocol workbook is made with auto-increment on: the number + 1, stored at once
    /// (shown only once stored);
    /// false with the reason in `error` when it could not be stored.
    bool RaiseProtocolNumber(QString *error);

    RegistryIni &registry() const { return m_registry; } ///< where the form keeps its data

private:
    RegistryIni &m_registry;
};

} // namespace bench
