// The database program's main window: menus and actions, the data actions a maximized child
// chooses, "Таблица" and the table actions following the grid the user is in, the grids'
// right-click menu, refresh, layouts kept between runs, the protocol data panel shared with
// the controller, the about box and the help.
#include "base/archive/TFArchiv.h"
#include "base/archive/TFSQL.h"
#include "base/editors/TFTest.h"
#include "base/editors/TFTip.h"
#include "base/grid/DBGrid.h"
#include "base/grid/DBNavigator.h"
#include "base/data/EditDataSet.h"
#include "base/shell/HelpWindow.h"
#include "base/grid/LayoutStore.h"
#include "base/data/MemoryTable.h"
#include "base/data/ReadDataSet.h"
#include "base/reports/SFDataProt.h"
#include "common/Database.h"
#include "common/ProtocolSettings.h"
#include "common/SqlDialect.h"
#include "tests/fixtures/BaseWindow.h"
#include "tests/fixtures/ProgramRun.h"
#include "tests/fixtures/TestServer.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSqlQuery>
#include <QTextBrowser>

namespace {

QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        if (!a->isSeparator() && a->isVisible())
            texts << a->text();
    return texts;
}

/// Writes an archived run of the first type and test with two meters, as the controller does.
void addRun(base::TDM &dm)
{
    QSqlQuery q(dm.database());
    q.exec(dialect::returningKey(dm.database(),
                                 "INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES ('2026-12-11T10:00:00.000', "
                                 "(SELECT MIN(PIndex) FROM TTip), (SELECT MIN(PIndex) FROM TTest))"));
    const QVariant run = dialect::insertedKey(q);
    for (int p = 1; p <= 2; ++p) {
        q.prepare("INSERT INTO TPositionCH (PSecIndex, PPositionCh, PNumber) VALUES (?, ?, ?)");
        q.addBindValue(run);
        q.addBindValue(p);
        q.addBindValue(QStringLiteral("N%1").arg(p));
        q.exec();
    }
}

} // namespace

class TstExpertWindow : public QObject
{
    Q_OBJECT
private slots:
    void menusAndActionsAreThoseOfTheProgram();
    void backupFromTheMenu();
    void dataActionsFollowTheMaximizedChild_data();
    void dataActionsFollowTheMaximizedChild();
    void tableMenuFollowsTheGridTheUserIsIn();
    void rightClickMenuOffersCopyAndPasteOnTestPointsOnly();
    void selectAllSelectsEveryRowOrNothing();
    void laterFunctionsSaySoOnlyWhereTheyWouldAct();
    void gridStaysOnARowThatCannotBeLeft();
    void refreshShowsWhatTheControllerWroteMeanwhile();
    void layoutsAreKeptBetweenRuns();
    void protocolDataAreSharedWithTheController();
    void raisingTheProtocolNumberTakesWholeNumbersOnly();
    void aboutBoxAndHelp();
};

void TstExpertWindow::menusAndActionsAreThoseOfTheProgram()
{
    fixtures::BaseWindow w;
    QVERIFY(w.start());
    base::TFExpert &m = w.main();
    QStringList menus;
    for (const QAction *a : m.menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, (QStringList{"Окно", "Даные", "Таблица", "Настройки", "Справка"}));
    QCOMPARE(entries(m.MData), (QStringList{"Выбор данных из архива", "Групповой протокол в MSExcel", "Протокол в MSExcel",
                                            "Выгрузка в ФГИС «Аршин»…", "Статистика", "Обновить данные",
                                            "Резервная копия базы данных…"}));
    QCOMPARE(entries(m.TBActionsTable), (QStringList{"Выделить все", "Экспорт", "Сохранить как", "Печать",
                                                     "Предварительный просмотр", "Сохранить в PDF"}));
    QCOMPARE(entries(m.MSettings), (QStringList{"Данные для протокола", "Данные для ФГИС «Аршин»", "Пользователи"}));
    QCOMPARE(entries(m.MHelp), (QStringList{"О программе", "Помощь"}));
    QCOMPARE(m.TBActionsTable->objectName(), QString("TBActionsTable"));
    QCOMPARE(m.ARefrech->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(m.AHelpTopic->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(m.ASelect->toolTip(), QString("Выбор данных из архива"));
    for (QAction *a : {m.ASelect, m.AGReportXL, m.AReportXl, m.ASelectAll, m.AExport, m.ASaveAS, m.APrint, m.APrintView,
                       m.APrintPdf})
        QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->objectName()));
    // "Окно" lists the children in their order, the active one ticked.
    emit m.MWindow->aboutToShow();
    QCOMPARE(entries(m.MWindow), (QStringList{"Типы счетчиков", "Тесты", "Архив", "Данные из архива"}));
    QVERIFY(m.MWindow->actions().first()->isChecked());
    m.MWindow->actions().at(2)->trigger();
    QCOMPARE(m.mdiArea()->activeSubWindow(), &w.child<base::TFArchiv>());
}

void TstExpertWindow::dataActionsFollowTheMaximizedChild_data()
{
    QTest::addColumn<QString>("child");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("groupReport");
    QTest::addColumn<bool>("report");
    QTest::newRow("types") << "TFTip" << false << false << false;
    QTest::newRow("tests") << "TFTest" << false << false << false;
    QTest::newRow("archive") << "TFArchiv" << false << true << true;
    QTest::newRow("query result") << "TFSQL" << true << false << false;
}

void TstExpertWindow::dataActionsFollowTheMaximizedChild()
{
    QFETCH(QString, child);
    QFETCH(bool, select);
    QFETCH(bool, groupReport);
    QFETCH(bool, report);
    fixtures::BaseWindow w;
    QVERIFY(w.startAndLogin());
    base::TFExpert &m = w.main();
    auto *c = m.findChild<base::ExpertChild *>(child);
    QVERIFY(c);
    m.mdiArea()->setActiveSubWindow(c);
    c->showMaximized();
    // Its grid with the focus is the one the table actions work on.
    QCOMPARE(m.CurrentGrid(), qobject_cast<base::DBGrid *>(c->activeControl()));
    QVERIFY(m.CurrentGrid());
    QCOMPARE(m.ASelect->isEnabled(), select);
    QCOMPARE(m.AGReportXL->isEnabled(), groupReport);
    QCOMPARE(m.AReportXl->isEnabled(), report);

    // A child that is not maximized leaves them as the last maximized one set them.
    for (base::ExpertChild *other : m.childWindows())
        if (other != c) {
            other->showNormal();
            other->setGeometry(10, 10, 300, 200);
            other->move(30, 30);
        }
    c->showNormal();
    c->resize(400, 300);
    QCOMPARE(m.ASelect->isEnabled(), select);
    QCOMPARE(m.AGReportXL->isEnabled(), groupReport);
    QCOMPARE(m.AReportXl->isEnabled(), report);
}

void TstExpertWindow::tableMenuFollowsTheGridTheUserIsIn()
{
    fixtures::BaseWindow w;
    QVERIFY(w.startAndLogin());
    base::TFExpert &m = w.main();
    auto &test = w.child<base::TFTest>();
    // The types editor came up active, its grid with the focus.
    QCOMPARE(m.CurrentGrid(), w.child<base::TFTip>().DBTip);

    QVERIFY(w.focus(test.DBTest));
    QCOMPARE(m.CurrentGrid(), test.DBTest);
    QVERIFY(m.TBActionsTable->menuAction()->isEnabled());
    QCOMPARE(test.navigator()->dataSet(), w.dm().ADOTest);

    // Tab into the points: the actions work on them, the navigator too.
    auto *field = new QLineEdit(test.widget()); // an edit field after the grids
    field->show();
    QVERIFY(w.focus(test.DBTestPoint, Qt::TabFocusReason));
    QCOMPARE(m.CurrentGrid(), test.DBTestPoint);
    QCOMPARE(test.navigator()->dataSet(), w.dm().ADOTestPoint);
    m.ASelectAll->trigger();
    QCOMPARE(test.DBTestPoint->selection(), base::DBGrid::Selection::All);
    QCOMPARE(test.DBTestPoint->selectedRows().size(), w.dm().ADOTestPoint->rowCount());
    QCOMPARE(test.DBTest->selection(), base::DBGrid::Selection::Rows);

    // Tab out of the grid to the edit field: no grid to act on.
    QTest::keyClick(test.DBTestPoint, Qt::Key_Tab);
    QVERIFY(field->hasFocus());
    QVERIFY(!m.CurrentGrid());
    QVERIFY(!m.TBActionsTable->menuAction()->isEnabled());
    m.ASelectAllExecute(); // nothing to work on, nothing happens
    QCOMPARE(test.DBTest->selectedRows().size(), 1);

    // Back into the points with a click.
    QVERIFY(w.focus(test.DBTestPoint));
    QCOMPARE(m.CurrentGrid(), test.DBTestPoint);
    QVERIFY(m.TBActionsTable->menuAction()->isEnabled());

    // A menu or a message over the window leaves the grid current.
    QWidget popup(nullptr, Qt::Popup);
    popup.show();
    QCoreApplication::processEvents();
    QCOMPARE(m.CurrentGrid(), test.DBTestPoint);
    popup.hide();

    // A grid of another window.
    QVERIFY(w.focus(w.child<base::TFTip>().DBTip));
    QCOMPARE(m.CurrentGrid(), w.child<base::TFTip>().DBTip);
    QCOMPARE(m.mdiArea()->activeSubWindow(), &w.child<base::TFTip>());
}

void TstExpertWindow::rightClickMenuOffersCopyAndPasteOnTestPointsOnly()
{
    fixtures::BaseWindow w;
    QVERIFY(w.startAndLogin());
    base::TFExpert &m = w.main();
    auto &test = w.child<base::TFTest>();
    const QStringList plain{"Выделить все", "Экспорт", "Сохранить как", "Печать", "Предварительный просмотр",
                            "Сохранить в PDF"};
    const QStringList withCopy{"Выделить все", "Копировать", "Вставить", "Экспорт", "Сохранить как", "Печать",
                               "Предварительный просмотр", "Сохранить в PDF"};

    for (base::DBGrid *grid : {test.DBTest, w.child<base::TFTip>().DBTip, w.child<base::TFArchiv>().DBResult}) {
        m.TBPopupMenu1Popup(grid);
        QCOMPARE(entries(m.TBPopupMenu1), plain);
    }
    m.TBPopupMenu1Popup(test.DBTestPoint);
    QCOMPARE(entries(m.TBPopupMenu1), withCopy);
    QVERIFY(!test.APaste->isEnabled()); // nothing copied yet
    QVERIFY(w.dm().RxCopy->append({{"PPersentU", 100}, {"PPersentI", 5.0}}));
    m.TBPopupMenu1Popup(test.DBTestPoint);
    QVERIFY(test.APaste->isEnabled());
    // Back on the test list: hidden again, the copy buffer untouched.
    m.TBPopupMenu1Popup(test.DBTest);
    QCOMPARE(entries(m.TBPopupMenu1), plain);
    QCOMPARE(w.dm().RxCopy->rowCount(), 1);

    // A right-click opens it on the grid clicked.
    QVERIFY(w.focus(test.DBTestPoint));
    QWidget *cells = test.DBTestPoint->viewport();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), cells->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(cells, &click);
    QVERIFY(m.TBPopupMenu1->isVisible());
    QCOMPARE(entries(m.TBPopupMenu1), withCopy);
    m.TBPopupMenu1->hide();
}

void TstExpertWindow::selectAllSelectsEveryRowOrNothing()
{
    fixtures::BaseWindow w;
    QVERIFY(w.startAndLogin());
    base::TFExpert &m = w.main();
    // The query result holds nothing before a query, the archive of a new database neither.
    for (base::DBGrid *empty : {w.child<base::TFSQL>().DBSQL, w.child<base::TFArchiv>().DBTest}) {
        QVERIFY(w.focus(empty));
        QCOMPARE(m.CurrentGrid(), empty);
        m.ASelectAll->trigger();
        QCOMPARE(empty->selection(), base::DBGrid::Selection::None);
    }
    base::DBGrid *types = w.child<base::TFTip>().DBTip;
    QVERIFY(w.focus(types));
    m.ASelectAll->trigger();
    QCOMPARE(types->selection(), base::DBGrid::Selection::All);
    QCOMPARE(types->selectedRows().size(), w.dm().ADOTip->rowCount());
    // A click on one row picks that row alone.
    types->setCurrentIndex(types->model()->index(1, 1));
    QCOMPARE(types->selection(), base::DBGrid::Selection::Rows);
    QCOMPARE(types->selectedRows(), QList<int>{1});
    QCOMPARE(w.dm().ADOTip->currentRow(), 1);
}

void TstExpertWindow::laterFunctionsSaySoOnlyWhereTheyWouldAct()
{
    fixtures::BaseWindow w;
    QVERIFY(w.startAndLogin());
    base::TFExpert &m = w.main();
    const QList<QAction *> tableActions{m.AExport, m.ASaveAS, m.APrint, m.APrintView, m.APrintPdf};
    // Without a current grid the table actions do nothing at all.
    auto *field = new QLineEdit(w.child<base::TFTip>().widget()); // an edit field of the window
    field->show();
    QVERIFY(w.focus(field));
    QVERIFY(!m.CurrentGrid());
    for (QAction *a : tableActions)
        a->trigger();
    QCOMPARE(w.prompts.shown().size(), 1); // the login form
    QVERIFY(w.focus(w.child<base::TFTip>().DBTip));
    // With one, each asks for its file or shows its preview first; cancelled there, it does
    // nothing more. "Печать" asks nothing: it prints at once on the current printer.
    for (QAction *a : tableActions) {
        if (a != m.APrint)
            w.prompts.onDialog([](QDialog &) { return false; });
        a->trigger();
    }
    QVERIFY(!m.ASelect->isEnabled()); // the types editor is maximized
    int dialogs = 0;
    for (int i = 1; i < w.prompts.shown().size(); ++i)
        dialogs += w.prompts.shown()[i].kind == ScriptedPrompts::Shown::Dialog;
    QCOMPARE(dialogs, int(tableActions.size()) - 1);

    // The protocols need archived runs and, for the single one, a meter of the run.
    w.prompts.clear();
    w.child<base::TFArchiv>().showMaximized();
    QVERIFY(m.AGReportXL->isEnabled() && m.AReportXl->isEnabled());
    m.AGReportXL->trigger();
    m.AReportXl->trigger();
    QVERIFY(w.prompts.shown().isEmpty());
    addRun(w.dm());
    m.ARefrech->trigger();
    m.AGReportXL->trigger();
    m.AReportXl->trigger();
    // Each says why it made nothing here: the run has no results, the folder no template.
    QCOMPARE(w.prompts.shown().size(), 2);
    QVERIFY(w.prompts.texts()[0].startsWith("Групповой протокол не создан: "));
    QVERIFY(w.prompts.texts()[1].startsWith("Протокол не создан: "));
}

void TstExpertWindow::gridStaysOnARowThatCannotBeLeft()
{
    fixtures::BaseWindow w;
    QVERIFY(w.startAndLogin());
    base::EditDataSet *tip = w.dm().ADOTip;
    base::DBGrid *grid = w.child<base::TFTip>().DBTip;
    bool agree = false;
    tip->beforePost = [&](base::EditDataSet &) { return agree; };
    QVERIFY(w.focus(grid));
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QVERIFY(tip->setValue("PMaker", "?"));
    grid->setCurrentIndex(grid->model()->index(2, 1)); // the user clicks another row
    QCOMPARE(tip->currentRow(), 0);
    QCOMPARE(grid->currentIndex().row(), 0);
    agree = true;
    grid->setCurrentIndex(grid->model()->index(2, 1));
    QCOMPARE(tip->currentRow(), 2);
    QCOMPARE(grid->currentIndex().row(), 2);
    // And the other way: the dataset moved by the navigator moves the grid.
    w.child<base::TFTip>().navigator()->DataSetFirst1->trigger();
    QCOMPARE(grid->currentIndex().row(), 0);
}

void TstExpertWindow::refreshShowsWhatTheControllerWroteMeanwhile()
{
    fixtures::BaseWindow w;
    QVERIFY(w.startAndLogin());
    addRun(w.dm());
    addRun(w.dm());
    w.main().ARefrech->trigger();
    auto &archive = w.child<base::TFArchiv>();
    QCOMPARE(archive.DBTest->model()->rowCount(), 2);
    // Positioned on the second meter of the first run, with a column widened.
    QVERIFY(w.focus(archive.DBPosition));
    archive.DBTest->setCurrentIndex(archive.DBTest->model()->index(0, 0));
    archive.DBPosition->setCurrentIndex(archive.DBPosition->model()->index(1, 0));
    archive.DBPosition->setColumnWidths({150});
    const QVariant meter = w.dm().ADOPosition->currentValue("PIndex");

    // The controller saves a run; the types editor's grid meanwhile has a new type.
    addRun(w.dm());
    QSqlQuery(w.dm().database()).exec("INSERT INTO TTip (PTip, PIdentificator) VALUES ('Новый', '1')");
    QTest::keyClick(&w.main(), Qt::Key_F5);
    QCOMPARE(archive.DBTest->model()->rowCount(), 3);
    QCOMPARE(w.child<base::TFTip>().DBTip->model()->rowCount(), w.dm().ADOTip->rowCount());
    QCOMPARE(w.dm().ADOPosition->currentValue("PIndex"), meter);
    QCOMPARE(archive.DBPosition->currentIndex().row(), 1);
    QCOMPARE(archive.DBPosition->columnWidths(1), QList<int>{150});
    QCOMPARE(archive.DBPosition->model()->headerData(archive.DBPosition->horizontalHeader()->logicalIndex(0), Qt::Horizontal)
                 .toString(),
             QString("Стенд"));
    QVERIFY(archive.DBPosition->isColumnHidden(w.dm().ADOPosition->fieldIndex("PSecIndex")));
}

void TstExpertWindow::layoutsAreKeptBetweenRuns()
{
    fixtures::BaseWindow w;
    QVERIFY(w.startAndLogin());
    {
        base::TFExpert &m = w.main();
        auto &tip = w.child<base::TFTip>();
        auto &archive = w.child<base::TFArchiv>();
        for (base::ExpertChild *c : m.childWindows())
            c->showNormal();
        tip.setGeometry(12, 34, 456, 321);
        archive.setGeometry(40, 50, 600, 400);
        archive.showMaximized(); // normal size kept for the next run
        tip.DBTip->setColumnWidths({111, 122});
        archive.DBTest->setColumnWidths({101, 102, 103, 104});
        archive.DBPosition->setColumnWidths({61, 62, 63, 64, 65, 66});
        QVERIFY(w.focus(archive.DBResult));
        QVERIFY(m.close());
    }
    const auto registry = w.registry();
    const QString tipKey = "SoftWare\\TKB_710 v2.0\\TFTip";
    QCOMPARE(registry->readString(tipKey, "Left", ""), QString("12"));
    QCOMPARE(registry->readString(tipKey, "Width", ""), QString("456"));
    QCOMPARE(registry->readString(tipKey, "WindowState", ""), QString("0"));
    QCOMPARE(registry->readString(tipKey, "DBTip.Column2.Width", ""), QString("122"));
    QVERIFY(registry->valueExists(tipKey, "PixelsPerInch"));
    QCOMPARE(registry->readString("SoftWare\\TKB_710 v2.0\\TFArchiv", "ActiveControl", ""), QString("DBResult"));
    QCOMPARE(registry->readString("SoftWare\\TKB_710 v2.0\\TFArchiv", "WindowState", ""), QString("2"));
    QVERIFY(!registry->valueExists("SoftWare\\TKB_710 v2.0\\TFSQL", "DBSQL.Column1.Width"));

    // The next run comes up as this one was left.
    w.session.reset();
    QVERIFY(w.start());
    auto &tip = w.child<base::TFTip>();
    auto &archive = w.child<base::TFArchiv>();
    QCOMPARE(w.main().mdiArea()->activeSubWindow(), &archive);
    QVERIFY(archive.isMaximized());
    QVERIFY(!tip.isMaximized());
    QCOMPARE(tip.geometry(), QRect(12, 34, 456, 321));
    QCOMPARE(tip.DBTip->columnWidths(2), (QList<int>{111, 122}));
    QCOMPARE(archive.DBTest->columnWidths(4), (QList<int>{101, 102, 103, 104}));
    QCOMPARE(archive.DBPosition->columnWidths(6), (QList<int>{61, 62, 63, 64, 65, 66}));
    QCOMPARE(archive.activeControl(), archive.DBResult);
    archive.showNormal();
    QCOMPARE(archive.geometry(), QRect(40, 50, 600, 400));
}

void TstExpertWindow::protocolDataAreSharedWithTheController()
{
    fixtures::BaseWindow w;
    // What the controller's form stored last.
    ProtocolSettings controller;
    controller.protocolNumber = "41";
    controller.verifier = "ЦСМ";
    controller.certificateNumber = "12/45";
    QVERIFY(controller.store(*w.registry()));
    QVERIFY(w.startAndLogin());
    base::SFDataProt &panel = *w.main().sfDataProt;
    QCOMPARE(panel.settings(), controller); // loaded with the main window

    // The controller stores again while the program runs; opening the panel loads it.
    controller.verifiedBy = "Иванов И. И.";
    QVERIFY(controller.store(*w.registry()));
    ProtocolSettings shown;
    w.prompts.onDialog([&](QDialog &d) {
        auto &p = static_cast<base::SFDataProt &>(d);
        shown = p.settings();
        p.ENumProt->setFocus();
        QTest::keyClicks(p.ENumProt, "2x");
        p.CBAuto->setChecked(true);
        p.Eot->setText("01.02.2026");
        return true;
    });
    w.main().TBItem14->trigger();
    QCOMPARE(shown, controller);
    QCOMPARE(w.prompts.shown().last().text, QString("Данные для протокола"));
    ProtocolSettings stored = ProtocolSettings::load(*w.registry());
    QCOMPARE(stored.protocolNumber, QString("412"));
    QVERIFY(stored.autoIncrement);
    QCOMPARE(stored.validFrom, QString("01.02.2026"));
    QCOMPARE(stored.verifiedBy, QString("Иванов И. И."));

    // Its own wording and bold group captions.
    QVERIFY(panel.findChild<QLabel *>(QString(), Qt::FindChildrenRecursively));
    QStringList labels;
    for (const QLabel *l : panel.findChildren<QLabel *>())
        labels << l->text();
    QVERIFY(labels.contains("Свидетельство о поверке установки №"));
    for (const QGroupBox *g : panel.findChildren<QGroupBox *>()) {
        QVERIFY(g->font().bold());
        QVERIFY(!panel.ENumProt->font().bold());
    }
    QCOMPARE(panel.ENumSv->accessibleName(), QString("Свидетельство о поверке установки №"));
}

void TstExpertWindow::raisingTheProtocolNumberTakesWholeNumbersOnly()
{
    fixtures::BaseWindow w;
    QVERIFY(w.start());
    base::SFDataProt &panel = *w.main().sfDataProt;
    QString error;
    panel.ENumProt->setText("7");
    QVERIFY(panel.RaiseProtocolNumber(&error)); // auto-increment off: nothing to do
    QCOMPARE(panel.ENumProt->text(), QString("7"));
    panel.CBAuto->setChecked(true);
    QVERIFY(panel.RaiseProtocolNumber(&error));
    QCOMPARE(panel.ENumProt->text(), QString("8"));
    QCOMPARE(ProtocolSettings::load(*w.registry()).protocolNumber, QString("8"));
    panel.ENumProt->setText("");
    QVERIFY(!panel.RaiseProtocolNumber(&error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(panel.ENumProt->text(), QString());
    QCOMPARE(ProtocolSettings::load(*w.registry()).protocolNumber, QString("8"));
}

void TstExpertWindow::aboutBoxAndHelp()
{
    fixtures::BaseWindow w;
    // The help folder as the build puts it next to the programs.
    QVERIFY(QDir().mkpath(w.dir.filePath("help")));
    for (const QString &page : QDir(fixtures::programPath("help")).entryList(QDir::Files))
        QVERIFY(QFile::copy(fixtures::programPath("help/") + page, w.dir.filePath("help/") + page));
    QVERIFY(w.startAndLogin());
    base::TFExpert &m = w.main();

    QString caption;
    QStringList texts;
    w.prompts.onDialog([&](QDialog &d) {
        caption = d.windowTitle();
        for (const QLabel *l : d.findChildren<QLabel *>())
            texts << l->text();
        return true;
    });
    m.TBItem6->trigger();
    QCOMPARE(caption, QString("О программе "));
    QVERIFY(texts.contains("Программа \"База данных TK710 v1.5\""));
    QVERIFY(texts.contains("Обеспечивает хранение, сортировку, "));
    QVERIFY(texts.contains("экспорт и импорт данных. "));

    // F1 opens the active child's page, "Помощь" the contents.
    m.mdiArea()->setActiveSubWindow(&w.child<base::TFArchiv>());
    QVERIFY(w.focus(w.child<base::TFArchiv>().DBTest));
    QTest::keyClick(w.child<base::TFArchiv>().DBTest, Qt::Key_F1);
    QVERIFY(m.helpWindow->isVisible());
    QCOMPARE(m.helpWindow->browser->source().fileName(), QString("archiv.html"));
    QCOMPARE(m.helpWindow->browser->documentTitle(), QString("Архив"));
    m.TBItem22->trigger();
    QCOMPARE(m.helpWindow->browser->source().fileName(), QString("index.html"));
    for (int context : {4, 5, 6, 7, 9, 10})
        QVERIFY(QFileInfo::exists(w.dir.filePath("help/" + base::HelpWindow::pageOfContext(context))));

    // Without the help folder the user is told where it was looked for.
    QVERIFY(QDir(w.dir.filePath("help")).removeRecursively());
    m.TBItem22->trigger();
    QCOMPARE(w.prompts.shown().last().icon, Prompts::Icon::Error);
    QVERIFY(w.prompts.lastText().contains(QDir::toNativeSeparators(w.dir.filePath("help/index.html"))));
}

void TstExpertWindow::backupFromTheMenu()
{
    fixtures::BaseWindow w;
    QVERIFY(w.start());
    addRun(w.dm());
    if (fixtures::archiveOnServer()) {
        // The lab's archive is copied by the server's own tools: no file is asked for or made.
        const QStringList before = fixtures::folderListing(w.dir.path());
        w.main().ABackup->trigger();
        QCOMPARE(w.prompts.shown().size(), 1);
        QCOMPARE(w.prompts.shown().first().kind, ScriptedPrompts::Shown::Message);
        QVERIFY2(w.prompts.lastText().startsWith("Архив находится на сервере PostgreSQL. Резервные копии делаются "
                                                 "средствами сервера"),
                 qPrintable(w.prompts.lastText()));
        QCOMPARE(fixtures::folderListing(w.dir.path()), before);
        return;
    }
    const QString copy = w.dir.filePath("копия");
    const auto choose = [&] {
        w.prompts.onDialog([copy](QDialog &d) {
            static_cast<QFileDialog &>(d).selectFile(copy);
            return true;
        });
    };
    choose();
    w.main().ABackup->trigger();
    QCOMPARE(w.prompts.lastText(), "Резервная копия записана: " + QDir::toNativeSeparators(copy + ".db"));
    QVERIFY(!Database::open(copy + ".db", "copy"));
    {
        QSqlQuery q(QSqlDatabase::database("copy"));
        QVERIFY(q.exec("SELECT COUNT(*) FROM TMeasure") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }
    Database::close("copy");
    // The same name again: refused, the first copy kept.
    choose();
    w.main().ABackup->trigger();
    QVERIFY2(w.prompts.lastText().startsWith("Файл уже существует"), qPrintable(w.prompts.lastText()));
}

QTEST_MAIN(TstExpertWindow)
#include "tst_expertwindow.moc"
