#include "base/shell/TFExpert.h"

#include "base/shell/BaseStart.h"
#include "base/arshin/LabForm.h"
#include "base/archive/TFArchiv.h"
#include "base/grid/DBGrid.h"
#include "base/shell/HelpWindow.h"
#include "base/users/Login.h"
#include "base/shell/SFAbout.h"
#include "base/reports/SFDataProt.h"
#include "base/data/TDM.h"
#include "base/users/UserStore.h"
#include "common/DataFiles.h"
#include "common/Prompts.h"
#include "common/RegistryIni.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

namespace base {

TFExpert::TFExpert(Prompts &prompts, RegistryIni &registry, QWidget *parent)
    : QMainWindow(parent), m_prompts(prompts), m_registry(registry), m_mdi(new QMdiArea(this))
{
    setObjectName(QStringLiteral("TFExpert"));
    setWindowTitle(BaseTitle);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(m_mdi);
    resize(1024, 720); // the size it returns to from maximized
    setWindowState(Qt::WindowMaximized);
    buildActions();
    buildMenus();
    sfAbout = new SFAbout(this);
    FormCreate();
}

TFExpert::~TFExpert()
{
    // The children go while the main window is whole: their grids report leaving to it.
    const QList<ExpertChild *> children = m_children;
    m_children.clear();
    qDeleteAll(children);
}

void TFExpert::FormCreate()
{
    // The help is the folder of the working directory at start-up (else the installed one),
    // whatever the working directory is later.
    m_helpFolder = DataFiles::locate(QStringLiteral("help"));
    helpWindow = new HelpWindow(m_helpFolder, this);
    // The registry object comes with the window; the protocol data are in the panel from
    // now on, whether it is ever opened or not.
    sfDataProt = new SFDataProt(m_registry, this);
    sfDataProt->SFDataProtShow();
    sfDataArshin = new ArshinLabForm(*this, m_registry, this);
    m_users = std::make_unique<UserStore>(m_registry);
    if (!m_users->ensureDefaultUser())
        m_prompts.error(BaseTitle, QStringLiteral("Учетная запись \"%1\" не записана в реестр: %2")
                                       .arg(DefaultUserName, m_users->lastError()));
}

void TFExpert::buildActions()
{
    const auto action = [this](const char *name, const QString &text) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    ASelect = action("ASelect", QStringLiteral("Выбор данных из архива"));
    ASelect->setToolTip(ASelect->text());
    ASelect->setStatusTip(ASelect->text());
    AGReportXL = action("AGReportXL", QStringLiteral("Групповой протокол в MSExcel"));
    AReportXl = action("AReportXl", QStringLiteral("Протокол в MSExcel"));
    ARefrech = action("ARefrech", QStringLiteral("Обновить данные"));
    ARefrech->setShortcut(Qt::Key_F5);
    ABackup = action("ABackup", QStringLiteral("Резервная копия базы данных…"));
    AArshin = action("AArshin", QStringLiteral("Выгрузка в ФГИС «Аршин»…"));
    AArshin->setEnabled(false); // until the archive browser is there
    AStatistics = action("AStatistics", QStringLiteral("Статистика"));
    ASelectAll = action("ASelectAll", QStringLiteral("Выделить все"));
    AExport = action("AExport", QStringLiteral("Экспорт"));
    ASaveAS = action("ASaveAS", QStringLiteral("Сохранить как"));
    APrint = action("APrint", QStringLiteral("Печать"));
    APrintView = action("APrintView", QStringLiteral("Предварительный просмотр"));
    APrintPdf = action("APrintPdf", QStringLiteral("Сохранить в PDF"));
    TBItem14 = action("TBItem14", QStringLiteral("Данные для протокола"));
    TBItemArshin = action("TBItemArshin", QStringLiteral("Данные для ФГИС «Аршин»"));
    TBItem23 = action("TBItem23", QStringLiteral("Пользователи"));
    TBItem6 = action("TBItem6", QStringLiteral("О программе"));
    TBItem22 = action("TBItem22", QStringLiteral("Помощь"));
    AHelpTopic = action("AHelpTopic", QStringLiteral("Справка по окну"));
    AHelpTopic->setShortcut(Qt::Key_F1);
    addAction(AHelpTopic); // F1 anywhere in the window, without a menu entry

    connect(ASelect, &QAction::triggered, this, &TFExpert::ASelectExecute);
    connect(AGReportXL, &QAction::triggered, this, &TFExpert::AGReportXLExecute);
    connect(AReportXl, &QAction::triggered, this, &TFExpert::AReportXlExecute);
    connect(ARefrech, &QAction::triggered, this, &TFExpert::ARefrechExecute);
    connect(ABackup, &QAction::triggered, this, &TFExpert::ABackupExecute);
    connect(AArshin, &QAction::triggered, this, &TFExpert::AArshinExecute);
    connect(AStatistics, &QAction::triggered, this, &TFExpert::AStatisticsExecute);
    connect(ASelectAll, &QAction::triggered, this, &TFExpert::ASelectAllExecute);
    connect(AExport, &QAction::triggered, this, &TFExpert::AExportTableExecute);
    connect(ASaveAS, &QAction::triggered, this, &TFExpert::ASaveAsExecute);
    connect(APrint, &QAction::triggered, this, &TFExpert::APrintExecute);
    connect(APrintView, &QAction::triggered, this, &TFExpert::APrintviewExecute);
    connect(APrintPdf, &QAction::triggered, this, &TFExpert::APrintPdfExecute);
    connect(TBItem14, &QAction::triggered, this, &TFExpert::TBItem14Click);
    connect(TBItemArshin, &QAction::triggered, this, &TFExpert::TBItemArshinClick);
    connect(TBItem23, &QAction::triggered, this, &TFExpert::TBItem23Click);
    connect(TBItem6, &QAction::triggered, this, &TFExpert::TBItem6Click);
    connect(TBItem22, &QAction::triggered, this, &TFExpert::TBItem22Click);
    connect(AHelpTopic, &QAction::triggered, this, &TFExpert::AHelpTopicExecute);
}

void TFExpert::buildMenus()
{
    const auto menu = [this](const char *name, const QString &title) {
        QMenu *m = menuBar()->addMenu(title);
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Item"));
        return m;
    };
    menuBar()->setObjectName(QStringLiteral("TBToolbar1"));
    MWindow = menu("MWindow", QStringLiteral("Окно"));
    connect(MWindow, &QMenu::aboutToShow, this, &TFExpert::fillWindowMenu);
    MData = menu("MData", QStringLiteral("Даные"));
    MData->addActions({ASelect, AGReportXL, AReportXl, AArshin, AStatistics, ARefrech});
    MData->addSeparator();
    MData->addAction(ABackup);
    TBActionsTable = menu("TBActionsTable", QStringLiteral("Таблица"));
    TBActionsTable->addActions({ASelectAll, AExport, ASaveAS, APrint, APrintView, APrintPdf});
    TBActionsTable->menuAction()->setEnabled(false); // no grid is current yet
    MSettings = menu("MSettings", QStringLiteral("Настройки"));
    MSettings->addActions({TBItem14, TBItemArshin, TBItem23});
    MHelp = menu("MHelp", QStringLiteral("Справка"));
    MHelp->addActions({TBItem6, TBItem22});

    TBPopupMenu1 = new QMenu(this);
    TBPopupMenu1->setObjectName(QStringLiteral("TBPopupMenu1"));
}

void TFExpert::setLoginForms(TFPass *pass, TFUsers *users)
{
    m_pass = pass;
    m_usersForm = users;
}

void TFExpert::addChild(ExpertChild *child)
{
    m_children << child;
    m_mdi->addSubWindow(child);
    // The export works on the runs the archive browser shows and has picked.
    if (qobject_cast<TFArchiv *>(child))
        AArshin->setEnabled(true);
}

void TFExpert::setCurrentGrid(DBGrid *grid)
{
    m_currentGrid = grid;
    TBActionsTable->menuAction()->setEnabled(grid != nullptr);
}

void TFExpert::clearCurrentGrid(DBGrid *grid)
{
    if (grid && m_currentGrid != grid)
        return;
    m_currentGrid = nullptr;
    TBActionsTable->menuAction()->setEnabled(false);
}

void TFExpert::setDataActions(const ExpertChild::DataActions &actions)
{
    ASelect->setEnabled(actions.select);
    AGReportXL->setEnabled(actions.groupReport);
    AReportXl->setEnabled(actions.report);
}

void TFExpert::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Nothing of the data shows before the login has passed: the frame comes up empty, and
    // the login runs once it is up, from the event loop rather than from within its showing.
    m_mdi->hide();
    QMetaObject::invokeMethod(this, [this] { FormShow(); }, Qt::QueuedConnection);
}

bool TFExpert::FormShow()
{
    const bool passed = m_pass && runLogin(m_prompts, *m_users, *m_pass);
    if (passed)
        m_mdi->show();
    emit loginFinished(passed);
    if (!passed)
        close();
    return passed;
}

void TFExpert::closeEvent(QCloseEvent *event)
{
    // What was typed into an editor is written, or the window stays open with the editor's
    // message (nothing typed is dropped by closing), a cell still being typed into included.
    commitCellEditor();
    if (m_dm && !m_dm->postEdits()) {
        event->ignore();
        return;
    }
    // A settings file that could not be read was named at the start and is left alone.
    const bool storable = m_registry.problem().isEmpty();
    for (ExpertChild *child : std::as_const(m_children))
        if (storable && !child->storeLayout(m_registry)) {
            m_prompts.error(BaseTitle, QStringLiteral("Расположение окон не сохранено: ") + m_registry.lastError());
            break;
        }
    helpWindow->close();
    event->accept();
}

} // namespace base
