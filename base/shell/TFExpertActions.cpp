// The main window's commands: the data actions, the table actions on the current grid, the
// right-click menu of the grids, the settings, the about box, the help and the window list.
#include "base/shell/TFExpert.h"

#include "base/archive/TFArchiv.h"
#include "base/archive/TFSQLShape.h"
#include "base/arshin/ExportDialog.h"
#include "base/arshin/LabForm.h"
#include "base/reports/ArchiveProtocols.h"
#include "base/shell/BaseStart.h"
#include "base/grid/DBGrid.h"
#include "base/shell/GridPrint.h"
#include "base/shell/HelpWindow.h"
#include "base/data/ReadDataSet.h"
#include "base/grid/SaveDialog.h"
#include "base/shell/SFAbout.h"
#include "base/reports/SFDataProt.h"
#include "base/data/TDM.h"
#include "base/shell/TableExport.h"
#include "base/statistics/TFStatistics.h"
#include "base/users/TFUsers.h"
#include "common/DatabaseBackup.h"
#include "common/Prompts.h"
#include "common/SqlDialect.h"
#include "common/RegistryIni.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenu>
#include <QUrl>

namespace base {

void TFExpert::notYetAvailable()
{
    m_prompts.information(BaseTitle, NotYetAvailableText);
}

// ---- "Даные" ---------------------------------------------------------------------------

void TFExpert::ASelectExecute()
{
    // The query builder is made at start-up and keeps what the user chose between queries.
    if (auto *shape = findChild<TFSQLShape *>(QString(), Qt::FindDirectChildrenOnly))
        shape->showModal();
}

void TFExpert::AGReportXLExecute()
{
    // Without archived runs there is nothing to print, and nothing is said.
    if (!m_dm || m_dm->ADOMeasure->isEmpty())
        return;
    buildGroupProtocol({m_prompts, *m_dm, *sfDataProt, m_registry});
}

void TFExpert::AReportXlExecute()
{
    if (!m_dm || m_dm->ADOMeasure->isEmpty() || m_dm->ADOPosition->isEmpty())
        return;
    buildSingleProtocol({m_prompts, *m_dm, *sfDataProt, m_registry});
}

void TFExpert::AArshinExecute()
{
    auto *archive = child<TFArchiv>();
    if (!m_dm || !archive)
        return;
    if (!sfArshinExport)
        sfArshinExport = new ArshinExportDialog(*this, m_registry, *m_dm, this);
    sfArshinExport->showModal(ArshinExportDialog::chosenRuns(*archive->DBTest));
}

void TFExpert::AStatisticsExecute()
{
    if (!m_dm)
        return;
    // Made at its first use rather than at start-up, so a program that never counts never
    // reads for it; from then on it lives as the other children do.
    auto *statistics = child<TFStatistics>();
    if (!statistics) {
        statistics = new TFStatistics(*this, *m_dm);
        addChild(statistics);
        statistics->showRestored(m_registry);
    } else {
        statistics->fillChoices();
    }
    statistics->show();
    m_mdi->setActiveSubWindow(statistics);
    statistics->DateFrom->setFocus(Qt::OtherFocusReason);
}

void TFExpert::ARefrechExecute()
{
    commitCellEditor();
    if (m_dm)
        m_dm->Reconnect(); // a failure has been shown
}

void TFExpert::commitCellEditor()
{
    // The cell being typed into belongs to a grid that commits its editor only when the cell
    // is left; the text is handed to the grid first, so that the post that follows takes it.
    QWidget *editor = QApplication::focusWidget();
    QWidget *viewport = editor ? editor->parentWidget() : nullptr;
    // A cell editor sits on its view's viewport.
    if (auto *view = viewport ? qobject_cast<QAbstractItemView *>(viewport->parentWidget()) : nullptr;
        view && view->viewport() == viewport) {
        QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget *, editor));
        QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

void TFExpert::ABackupExecute()
{
    if (!m_dm)
        return;
    if (dialect::onServer(m_dm->database())) {
        // The lab's archive is the server's; its copies are the server's own business.
        m_prompts.information(BaseTitle, QStringLiteral("Архив находится на сервере PostgreSQL. Резервные копии делаются "
                                                        "средствами сервера (pg_dump, pg_restore) по расписанию его "
                                                        "администратора; см. раздел README «Архив лаборатории на сервере»."));
        return;
    }
    QFileDialog dialog(this, QStringLiteral("Резервная копия базы данных"));
    prepareSaveDialog(dialog, QStringLiteral("BackupDialog"), {QStringLiteral("База данных TK710 (*.db)")});
    dialog.selectFile(QStringLiteral("TK710DB %1.db").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    if (!m_prompts.execDialog(dialog))
        return;
    QString path = chosenFile(dialog);
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive))
        path += QStringLiteral(".db");
    // Never over an earlier copy: the user chooses another name.
    // The connection names its file as a URI ("file:///…?mode=rw").
    const QString name = m_dm->database().databaseName();
    const QString source = name.startsWith(QStringLiteral("file:")) ? QUrl(name).toLocalFile() : name;
    const QString failure = DatabaseBackup::backup(source, path);
    if (!failure.isEmpty()) {
        m_prompts.error(BaseTitle, failure);
        return;
    }
    m_prompts.information(BaseTitle, QStringLiteral("Резервная копия записана: ") + QDir::toNativeSeparators(path));
}

// ---- "Таблица": on the current grid, nothing without one ---------------------------------

void TFExpert::ASelectAllExecute()
{
    if (m_currentGrid)
        m_currentGrid->selectAllRows();
}

void TFExpert::AExportTableExecute()
{
    if (m_currentGrid)
        exportTable(*this, *m_currentGrid);
}

void TFExpert::ASaveAsExecute()
{
    if (m_currentGrid)
        saveGridAs(*this, *m_currentGrid);
}

void TFExpert::APrintExecute()
{
    if (m_currentGrid)
        printGrid(*this, *m_currentGrid);
}

void TFExpert::APrintviewExecute()
{
    if (m_currentGrid)
        previewGrid(*this, *m_currentGrid);
}

void TFExpert::APrintPdfExecute()
{
    if (m_currentGrid)
        saveGridPdf(*this, *m_currentGrid);
}

void TFExpert::TBPopupMenu1Popup(DBGrid *grid)
{
    // Rebuilt each time, so that showing or hiding an entry here leaves the actions as they
    // are elsewhere (a window's own toolbar).
    TBPopupMenu1->clear();
    TBPopupMenu1->addAction(ASelectAll);
    if (grid && m_clipboard.grid == grid && m_clipboard.copy && m_clipboard.paste) {
        TBPopupMenu1->addAction(m_clipboard.copy);
        TBPopupMenu1->addAction(m_clipboard.paste);
        m_clipboard.paste->setEnabled(m_clipboard.hasRows && m_clipboard.hasRows());
    }
    TBPopupMenu1->addActions({AExport, ASaveAS, APrint, APrintView, APrintPdf});
}

void TFExpert::popupGridMenu(DBGrid *grid, const QPoint &globalPos)
{
    TBPopupMenu1Popup(grid);
    TBPopupMenu1->popup(globalPos);
}

// ---- "Настройки", "Справка" ----------------------------------------------------------------

void TFExpert::TBItem14Click()
{
    sfDataProt->SFDataProtShow();
    m_prompts.execDialog(*sfDataProt);
    if (!sfDataProt->SFDataProtClose())
        m_prompts.error(BaseTitle, QStringLiteral("Данные для протокола не сохранены: ") + m_registry.lastError());
}

void TFExpert::TBItemArshinClick()
{
    sfDataArshin->showModal(); // it says itself when its data are not stored
}

void TFExpert::TBItem23Click()
{
    if (m_usersForm)
        m_usersForm->showModal();
}

void TFExpert::TBItem6Click()
{
    m_prompts.execDialog(*sfAbout);
}

void TFExpert::TBItem22Click()
{
    showHelpPage(HelpWindow::pageOfContext(0));
}

void TFExpert::AHelpTopicExecute()
{
    const auto *child = qobject_cast<ExpertChild *>(m_mdi->activeSubWindow());
    showHelpContext(child ? child->helpContext() : 0);
}

void TFExpert::showHelpContext(int helpContext)
{
    showHelpPage(HelpWindow::pageOfContext(helpContext));
}

void TFExpert::showHelpPage(const QString &page)
{
    if (!helpWindow->showPage(page))
        m_prompts.error(BaseTitle, QStringLiteral("Не найден файл справки %1").arg(QDir::toNativeSeparators(helpWindow->pagePath(page))));
}

// ---- "Окно" --------------------------------------------------------------------------------

void TFExpert::fillWindowMenu()
{
    MWindow->clear();
    for (QMdiSubWindow *w : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        QAction *item = MWindow->addAction(w->windowTitle());
        item->setObjectName(QStringLiteral("TBMDIWindowItem_") + w->objectName());
        item->setCheckable(true);
        item->setChecked(w == m_mdi->activeSubWindow());
        connect(item, &QAction::triggered, this, [this, w] {
            if (w->isMinimized())
                w->showNormal();
            m_mdi->setActiveSubWindow(w);
        });
    }
}

} // namespace base
