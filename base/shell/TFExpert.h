// The database program's main window "База данных TK710": a maximized MDI frame with the
// menu bar, the four child windows, the table actions that work on the grid the user last
// entered (CurrentGrid), the data actions a maximized child chooses, the refresh of all
// data, the protocol data panel, the about box, the help and the login at first show.
#pragma once

#include "base/grid/DBGrid.h"
#include "base/grid/ExpertChild.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMdiArea;
class QMenu;
class Prompts;
class RegistryIni;

namespace base {

class ArshinExportDialog;
class ArshinLabForm;
class HelpWindow;
class SFAbout;
class SFDataProt;
class TDM;
class TFPass;
class TFUsers;
class UserStore;

class TFExpert : public QMainWindow, public ChildHost
{
    Q_OBJECT
public:
    /// Runs FormCreate: help folder of the working directory, the registry object,
    /// the protocol data loaded into the panel, the account "User" when there is none.
    TFExpert(Prompts &prompts, RegistryIni &registry, QWidget *parent = nullptr);
    ~TFExpert() override;

    Prompts &prompts() const override { return m_prompts; }
    RegistryIni &RegSettings() const { return m_registry; }
    UserStore &users() const { return *m_users; }
    QString helpFolder() const { return m_helpFolder; }
    QMdiArea *mdiArea() const { return m_mdi; }

    // Made later in the start-up and handed over.
    void setDataModule(TDM *dm) { m_dm = dm; }
    TDM *dm() const { return m_dm; }
    void setLoginForms(TFPass *pass, TFUsers *users);
    /// Adds a child to the MDI area (not shown yet); the main window keeps the list.
    void addChild(ExpertChild *child);
    const QList<ExpertChild *> &childWindows() const { return m_children; }
    template <class T> T *child() const
    {
        for (ExpertChild *c : m_children)
            if (auto *t = qobject_cast<T *>(c))
                return t;
        return nullptr;
    }

    // What the children tell the main window.
    DBGrid *CurrentGrid() const { return m_currentGrid; }
    void setCurrentGrid(DBGrid *grid) override;
    void clearCurrentGrid(DBGrid *grid = nullptr) override;
    void setDataActions(const DataActions &actions) override;
    void registerRowClipboard(const RowClipboard &clipboard) override { m_clipboard = clipboard; }
    void popupGridMenu(DBGrid *grid, const QPoint &globalPos) override;
    /// The query builder's help context 9 too.
    void showHelpContext(int helpContext) override;
    QAction *selectAction() const override { return ASelect; }
    /// What a command whose function comes with a later version does: it says so
    /// ("Функция будет доступна в следующей версии программы.") instead of nothing.
    void notYetAvailable();

    // Handlers, named as the user's commands are.
    /// The login, once, when the window is first shown; closes the window (the program
    /// ends) when it is cancelled or fails.
    bool FormShow();
    void ASelectExecute();
    void AGReportXLExecute();
    void AReportXlExecute();
    /// "Выгрузка в ФГИС «Аршин»…": the export dialog on the runs chosen in the archive.
    void AArshinExecute();
    /// "Статистика": its window, made at its first use, brought to the front.
    void AStatisticsExecute();
    void ARefrechExecute();
    /// A copy of the archive with every saved run, while both programs work, into a new file.
    void ABackupExecute();
    /// The grid cell being typed into hands its text to its grid (before a refresh or close).
    void commitCellEditor();
    void ASelectAllExecute();
    void AExportTableExecute();
    void ASaveAsExecute();
    void APrintExecute();
    void APrintviewExecute();
    void APrintPdfExecute();
    void TBItem14Click(); ///< "Данные для протокола"
    void TBItemArshinClick(); ///< "Данные для ФГИС «Аршин»"
    void TBItem23Click(); ///< "Пользователи"
    void TBItem6Click();  ///< "О программе"
    void TBItem22Click(); ///< "Помощь": the contents
    void AHelpTopicExecute(); ///< F1: the active child's page
    /// Prepares the right-click menu for `grid` each time it opens.
    void TBPopupMenu1Popup(DBGrid *grid);

    QAction *ASelect, *AGReportXL, *AReportXl, *ARefrech;
    QAction *ABackup; ///< "Резервная копия базы данных…"
    QAction *AArshin; ///< "Выгрузка в ФГИС «Аршин»…": on while the archive browser exists
    QAction *AStatistics; ///< "Статистика": figures of the archive per test point
    QAction *ASelectAll, *AExport, *ASaveAS, *APrint, *APrintView;
    QAction *APrintPdf; ///< "Сохранить в PDF": the current grid printed into a PDF file
    QAction *TBItem14, *TBItemArshin, *TBItem23, *TBItem6, *TBItem22, *AHelpTopic;
    QMenu *MWindow, *MData, *TBActionsTable, *MSettings, *MHelp;
    QMenu *TBPopupMenu1;
    SFDataProt *sfDataProt;
    ArshinLabForm *sfDataArshin;
    ArshinExportDialog *sfArshinExport = nullptr; ///< made with the first export, kept
    SFAbout *sfAbout;
    HelpWindow *helpWindow;

signals:
    /// The login at first show ended; false: the window is closing.
    void loginFinished(bool passed);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void buildActions();
    void buildMenus();
    void fillWindowMenu();
    void showHelpPage(const QString &page);

    Prompts &m_prompts;
    RegistryIni &m_registry;
    std::unique_ptr<UserStore> m_users;
    QString m_helpFolder;
    QMdiArea *m_mdi;
    TDM *m_dm = nullptr;
    TFPass *m_pass = nullptr;
    TFUsers *m_usersForm = nullptr;
    QList<ExpertChild *> m_children;
    QPointer<DBGrid> m_currentGrid;
    RowClipboard m_clipboard;
    bool m_shownOnce = false;
};

/// Message of the table and data actions whose function comes with a later version.
inline const QString NotYetAvailableText = QStringLiteral("Функция будет доступна в следующей версии программы.");

} // namespace base
