// "Выгрузка в ФГИС «Аршин»" (menu "Даные"): the archive's results written into the state
// register's import files. The operator chooses the runs (those picked in the archive, or
// every run of a period), the kind of verification, the owner, the room's conditions and the
// marks for this export (filled in from the lab's data), whether meters exported before are
// left out, optional further information and the folder. OK names every refusal in one box
// and keeps the dialog open; otherwise the export runs and its summary (or why nothing was
// written) is shown. The dialog lives as long as the main window and keeps the period and the
// choices; the folder is kept in the registry for the next run of the program.
#pragma once

#include "arshin/ArshinExport.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class RegistryIni;

namespace base {

class ChildHost;
class DBGrid;
class TDM;

class ArshinExportDialog : public QDialog
{
    Q_OBJECT
public:
    ArshinExportDialog(ChildHost &host, RegistryIni &registry, TDM &dm, QWidget *parent = nullptr);

    /// Opens the dialog with `runs` (TMeasure.PIndex) as the chosen runs; with none, only a
    /// period can be exported. The lab's data and the last folder are read again.
    void showModal(const QList<qint64> &runs);

    /// The runs of the archive's run grid the operator means: those picked, every row of the
    /// list after "Выделить все", or else the current one.
    static QList<qint64> chosenRuns(DBGrid &grid);

    /// The export as the dialog stands, `now` naming its files.
    arshin::ExportOptions options(const QDateTime &now) const;

    /// OK: the refusals named, or the export run and its outcome shown.
    void BOkClick();
    /// "Обзор…": the folder chosen in a folder dialog (shown through the prompts).
    void BBrowseClick();

    QRadioButton *RBSelected, *RBPeriod;
    QLabel *LSelected;
    QDateEdit *DEFrom, *DETo;
    QComboBox *CBType;
    QLineEdit *EOwner;
    QCheckBox *CBPrivate;
    QLineEdit *ETemp, *EPress, *EHum, *EOther;
    QCheckBox *CBSignPass, *CBSignMi, *CBOnlyNew;
    QLineEdit *EInfo, *EFolder;
    QPushButton *BBrowse, *BOk, *BCancel;

    /// The registry value under arshin::LabData::Key that keeps the last folder.
    static inline const QString FolderValue = QStringLiteral("eFolder");

private:
    void scopeChanged();
    void ownerChanged();

    ChildHost &m_host;
    RegistryIni &m_registry;
    TDM &m_dm;
    QList<qint64> m_runs;
    arshin::LabData m_lab;
    QString m_typedOwner; ///< what stood in the owner's field before "Физическое лицо" was ticked
};

} // namespace base
