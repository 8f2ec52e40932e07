// "Данные для протокола" of the database program: the main window's pop-up panel with the
// protocol header data the protocols print, kept in the registry key the controller's form
// shares. Loaded every time it opens, stored when it closes.
#pragma once

#include "common/ProtocolSettingsForm.h"

#include <QDialog>

class RegistryIni;

namespace base {

class SFDataProt : public QDialog, public ProtocolSettingsForm
{
    Q_OBJECT
public:
    explicit SFDataProt(RegistryIni &registry, QWidget *parent = nullptr);

    /// Puts the registry copy into the controls.
    void SFDataProtShow();
    /// Writes the controls to the registry; false when the registry could not be written.
    bool SFDataProtClose();
    /// Before a protocol workbook is made, with auto-increment on: the number as a whole number plus
    /// one, shown and stored at once. False (`error` says why) when the number is not a
    /// whole number or cannot be stored; nothing is changed then.
    bool RaiseProtocolNumber(QString *error);
    RegistryIni &registry() const { return m_registry; } ///< where the panel keeps its data


private:
    RegistryIni &m_registry;
};

} // namespace base
