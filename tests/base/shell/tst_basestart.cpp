// The database program's entry sequence: its own instance guard and texts, its title, a
// missing database reported without creating one, the windows in their order with the
// maximized child brought to the front, and the login that ends the program unless passed.
#include "base/archive/TFArchiv.h"
#include "base/archive/TFSQL.h"
#include "base/editors/TFTest.h"
#include "base/editors/TFTip.h"
#include "base/shell/BaseStart.h"
#include "base/grid/DBGrid.h"
#include "base/data/EditDataSet.h"
#include "base/grid/LayoutStore.h"
#include "base/shell/TFExpert.h"
#include "base/users/UserStore.h"
#include "common/Database.h"
#include "tests/fixtures/BaseWindow.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/ProgramRun.h"
#include "tests/fixtures/ScriptedPrompts.h"

#include <QFile>
#include <QMdiArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

class TstBaseStart : public QObject
{
    Q_OBJECT
private slots:
    void soundStartShowsTheMainWindow();
    void missingDatabaseIsReportedAndNotCreated();
    void secondCopyIsRefusedWhileTheControllerMayRun();
    void datasetThatCannotOpenEndsTheProgram();
    void childrenComeInTheirOrder();
    void theFirstMaximizedChildEndsUpActive_data();
    void theFirstMaximizedChildEndsUpActive();
    void loginDecidesWhetherTheProgramGoesOn_data();
    void loginDecidesWhetherTheProgramGoesOn();
};

void TstBaseStart::soundStartShowsTheMainWindow()
{
    fixtures::BaseWindow w;
    QVERIFY(w.start());
    QCOMPARE(w.exitCode, 0);
    // A maximized child shows its caption in the frame's title, as MDI frames do.
    QVERIFY(w.main().windowTitle().contains(QString("База данных TK710")));
    QCOMPARE(QApplication::applicationDisplayName(), QString("База данных TK710"));
    QVERIFY(w.main().windowState() & Qt::WindowMaximized);
    QVERIFY(w.prompts.shown().isEmpty());
    // The first start makes the account "User" with an empty password.
    QCOMPARE(w.registry()->readSectionValues(base::SecurityKey),
             (QList<QPair<QString, QString>>{{"User", ""}}));
}

void TstBaseStart::missingDatabaseIsReportedAndNotCreated()
{
    fixtures::WorkDir dir(/*withDatabase=*/false);
    fixtures::UseWorkDir use(dir);
    ScriptedPrompts prompts;
    int exitCode = 0;
    QVERIFY(!base::startBase(prompts, &exitCode));
    QCOMPARE(exitCode, 1);
    QCOMPARE(prompts.shown().size(), 1);
    QCOMPARE(prompts.shown().first().caption, QString("База данных TK710"));
    QVERIFY(prompts.lastText().contains("Файл базы данных не найден: " + dir.databasePath()));
    QVERIFY2(prompts.lastText().contains("«tk710-db setup-bench ПАПКА»"), qPrintable(prompts.lastText()));
    // The main window came first and wrote its registry (the account "User"); no database,
    // only the service log saying why.
    QCOMPARE(fixtures::folderListing(dir.path()), (QStringList{"BaseTK710.log", "registry.ini"}));
}

void TstBaseStart::secondCopyIsRefusedWhileTheControllerMayRun()
{
    fixtures::WorkDir dir;
    // The controller running beside it does not count as a copy.
    const auto controller = fixtures::startHoldingLock(dir, "TK710", "Программа управления установкой TK710");
    QVERIFY(controller);
    const auto first = fixtures::startHoldingLock(dir, "BaseTK710", base::BaseTitle);
    QVERIFY(first);

    fixtures::UseWorkDir use(dir);
    ScriptedPrompts prompts;
    int exitCode = 0;
    QVERIFY(!base::startBase(prompts, &exitCode));
    QCOMPARE(exitCode, 1);
    QCOMPARE(prompts.shown().size(), 1);
    QCOMPARE(prompts.shown().first().caption, QString("База данных TK710"));
    QCOMPARE(prompts.lastText(), QString("Запуск второй копии программы недопустим."));
    QVERIFY(prompts.shown().first().topMost);
    QCOMPARE(first->state(), QProcess::Running);
    for (QProcess *p : {first.get(), controller.get()}) {
        p->kill();
        p->waitForFinished();
    }
}

void TstBaseStart::datasetThatCannotOpenEndsTheProgram()
{
    fixtures::WorkDir dir(true, true);
    {
        // An archive of another make: the tables are there, a column the run list joins is not.
        QVERIFY(!fixtures::openArchive(dir, "broken"));
        QVERIFY(QSqlQuery(QSqlDatabase::database("broken")).exec("ALTER TABLE TTest RENAME COLUMN PNameTable TO PName"));
    }
    Database::close("broken");
    fixtures::UseWorkDir use(dir);
    ScriptedPrompts prompts;
    int exitCode = 0;
    QVERIFY(!base::startBase(prompts, &exitCode));
    QCOMPARE(exitCode, 1);
    QCOMPARE(prompts.shown().size(), 1);
    QCOMPARE(prompts.shown().first().caption, QString("База данных TK710"));
    QVERIFY2(prompts.lastText().contains("PNameTable"), qPrintable(prompts.lastText()));
}

void TstBaseStart::childrenComeInTheirOrder()
{
    fixtures::BaseWindow w;
    QVERIFY(w.start());
    struct Expected
    {
        QString name, caption;
        int helpContext;
        QStringList grids;
    };
    const QList<Expected> expected{{"TFTip", "Типы счетчиков", 4, {"DBTip"}},
                                   {"TFTest", "Тесты", 5, {"DBTest", "DBTestPoint"}},
                                   {"TFArchiv", "Архив", 6, {"DBTest", "DBPosition", "DBResult"}},
                                   {"TFSQL", "Данные из архива", 7, {"DBSQL"}}};
    const QList<QMdiSubWindow *> made = w.main().mdiArea()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(made.size(), expected.size());
    for (int i = 0; i < made.size(); ++i) {
        auto *child = qobject_cast<base::ExpertChild *>(made[i]);
        QVERIFY(child);
        QCOMPARE(child->objectName(), expected[i].name);
        QCOMPARE(child->windowTitle(), expected[i].caption);
        QCOMPARE(child->helpContext(), expected[i].helpContext);
        QVERIFY(!child->isHidden()); // shown with the main window
        QStringList grids;
        for (const base::DBGrid *g : child->grids())
            grids << g->objectName();
        QCOMPARE(grids, expected[i].grids);
    }
    // The grids show their datasets: the demo's types and tests are there.
    QVERIFY(w.child<base::TFTip>().DBTip->model()->rowCount() > 0);
    QCOMPARE(w.child<base::TFTip>().DBTip->model(), w.dm().ADOTip->model());
}

void TstBaseStart::theFirstMaximizedChildEndsUpActive_data()
{
    QTest::addColumn<QStringList>("maximized"); // children stored maximized; the others normal
    QTest::addColumn<QString>("active");
    QTest::newRow("nothing stored: all maximized") << QStringList{"*"} << "TFTip";
    QTest::newRow("the archive alone") << QStringList{"TFArchiv"} << "TFArchiv";
    QTest::newRow("the first of two") << QStringList{"TFTest", "TFSQL"} << "TFTest";
    QTest::newRow("the last one") << QStringList{"TFSQL"} << "TFSQL";
}

void TstBaseStart::theFirstMaximizedChildEndsUpActive()
{
    QFETCH(QStringList, maximized);
    QFETCH(QString, active);
    fixtures::BaseWindow w;
    if (maximized != QStringList{"*"}) {
        const auto registry = w.registry();
        int offset = 0;
        for (const QString name : {"TFTip", "TFTest", "TFArchiv", "TFSQL"}) {
            base::WindowLayout l;
            l.normalGeometry = QRect(offset, offset, 500, 300);
            offset += 20;
            l.state = maximized.contains(name) ? base::WindowLayout::Maximized : base::WindowLayout::Normal;
            QVERIFY(l.store(*registry, name));
        }
    }
    QVERIFY(w.start());
    QMdiSubWindow *current = w.main().mdiArea()->currentSubWindow();
    QVERIFY(current);
    QCOMPARE(current->objectName(), active);
    QVERIFY(current->isMaximized());
}

void TstBaseStart::loginDecidesWhetherTheProgramGoesOn_data()
{
    QTest::addColumn<QString>("user");     // empty: cancelled
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged"); // the service log's line of the login, empty: none
    QTest::newRow("User, empty password") << "User" << "" << true << "" << "info tk710.session: Вход: User";
    QTest::newRow("cancelled") << "" << "" << false << "" << "";
    QTest::newRow("wrong password") << "User" << "пароль-7" << false << "Неправильное имя пользователя или пароль!"
                                    << "warning tk710.session: Неудачный вход: User";
    QTest::newRow("unknown user") << "Петров" << "" << false << "Неправильное имя пользователя или пароль!"
                                  << "warning tk710.session: Неудачный вход: Петров";
}

void TstBaseStart::loginDecidesWhetherTheProgramGoesOn()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, goesOn);
    QFETCH(QString, message);
    QFETCH(QString, logged);
    fixtures::BaseWindow w;
    QVERIFY(w.start());
    // While the login form is up, nothing of the data is to be seen behind it.
    bool dataHidden = false;
    const auto login = user.isEmpty() ? std::function<bool(QDialog &)>([](QDialog &) { return false; })
                                      : fixtures::BaseWindow::typing(user, password);
    const bool passed = w.showAndLogin([&](QDialog &form) {
        dataHidden = !w.main().mdiArea()->isVisible();
        return login(form);
    });
    QVERIFY(dataHidden);
    QCOMPARE(w.main().mdiArea()->isVisible(), goesOn);
    QCOMPARE(passed, goesOn);
    // The login form was shown once, before anything else.
    QCOMPARE(w.prompts.shown().first().kind, ScriptedPrompts::Shown::Dialog);
    QCOMPARE(w.prompts.shown().first().text, QString("Введите имя пользователя и пароль"));
    QCOMPARE(w.prompts.shown().size(), message.isEmpty() ? 1 : 2);
    if (!message.isEmpty())
        QCOMPARE(w.prompts.lastText(), message);
    // A failed login closes the main window, and with it the program.
    QCOMPARE(w.main().isVisible(), goesOn);

    // The service log names the user, never the password; the program's stop is its last line.
    w.session.reset();
    QFile file(w.dir.filePath(QStringLiteral("BaseTK710.log")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    const QStringList logins = log.split(QLatin1Char('\n')).filter(QStringLiteral("вход: "), Qt::CaseInsensitive);
    QCOMPARE(logins.size(), logged.isEmpty() ? 0 : 1);
    if (!logged.isEmpty())
        QVERIFY2(logins.first().endsWith(logged), qPrintable(logins.first()));
    QVERIFY(password.isEmpty() || !log.contains(password));
    QVERIFY(log.contains(QStringLiteral("info tk710.archive: Архив: ")));
    QVERIFY(log.endsWith(QStringLiteral("info tk710.session: Завершение BaseTK710\n")));
}

QTEST_MAIN(TstBaseStart)
#include "tst_basestart.moc"
