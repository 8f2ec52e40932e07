// "Печать", "Предварительный просмотр" and "Сохранить в PDF" of the main window on the grid the
// user is in, printed into PDF files and read back with pdftotext (pages rendered with
// pdftoppm where colour matters): the title by the grid's data source, different on paper
// and in the preview for the reference tables and none for the query result; the page
// header, the product line and the date on every printout; a long archive list read to its
// end, every row once, its column titles on every page and as many pages in the preview;
// the cells' own colours; the selection cleared for good; the PDF's name and replacing.
#include "base/archive/TFArchiv.h"
#include "base/archive/TFSQL.h"
#include "base/editors/TFTest.h"
#include "base/editors/TFTip.h"
#include "base/grid/DBGrid.h"
#include "base/shell/GridPrint.h"
#include "base/grid/GridPages.h"
#include "base/data/ReadDataSet.h"
#include "common/Database.h"
#include "report/ProtocolTable.h"
#include "tests/fixtures/BaseWindow.h"
#include "tests/fixtures/PdfText.h"

#include <QAction>
#include <QDate>
#include <QFileDialog>
#include <QImage>
#include <QLocale>
#include <QToolButton>
#include <QMenu>
#include <QPrinter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QTest>

namespace {

const QStringList AllTitles{"Архив - Список счетчиков",
                            "Типы счетчиков",
                            "Архив - Список тестов",
                            "Список тестов",
                            "Архив - Параметры поверки",
                            "Тесты - Параметры поверки",
                            "Архив - Список проведенных поверок",
                            "Архив - Результаты проведения поверок",
                            "Архив - Результаты проведения поверок в точках"};

/// A file dialog script that chooses `file`.
std::function<bool(QDialog &)> choosing(const QString &file)
{
    return [file](QDialog &d) {
        static_cast<QFileDialog &>(d).selectFile(file);
        return true;
    };
}

struct Printing : fixtures::BaseWindow
{
    Printing() { QVERIFY(startAndLogin()); }

    base::DBGrid *grid(const QString &name)
    {
        if (name == "DBTip")
            return child<base::TFTip>().DBTip;
        if (name == "DBTest")
            return child<base::TFTest>().DBTest;
        if (name == "DBTestPoint")
            return child<base::TFTest>().DBTestPoint;
        if (name == "DBSQL")
            return child<base::TFSQL>().DBSQL;
        auto &archive = child<base::TFArchiv>();
        return name == "DBPosition" ? archive.DBPosition : name == "DBResult" ? archive.DBResult : archive.DBTest;
    }
    /// "Печать" on `grid`, the current printer one that prints into `file`.
    QStringList print(base::DBGrid *grid, const QString &file)
    {
        if (!focus(grid))
            return {"the grid takes no focus"};
        QPrinter &printer = base::sharedPrinter(main());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        main().APrint->trigger();
        return fixtures::pdfPages(file);
    }
    /// "Предварительный просмотр" on `grid`, saved from there into `file`; the pages the
    /// preview showed in `previewPages`.
    QStringList preview(base::DBGrid *grid, const QString &file, int *previewPages = nullptr)
    {
        if (!focus(grid))
            return {"the grid takes no focus"};
        prompts.onDialog([previewPages](QDialog &d) {
            auto *pages = d.findChild<QPrintPreviewWidget *>();
            pages->updatePreview();
            if (previewPages)
                *previewPages = pages->pageCount();
            d.findChild<QAction *>("APreviewPdf")->trigger();
            return false;
        });
        prompts.onDialog(choosing(file));
        main().APrintView->trigger();
        return fixtures::pdfPages(file);
    }
    /// A run of its own test "Т<n>" for every n of 1..`runs`, written as the controller
    /// writes the archive.
    bool writeRuns(int runs)
    {
        const QString connection = QStringLiteral("controller");
        if (fixtures::openArchive(dir, connection))
            return false;
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::database(connection);
            WriteTransaction t(db);
            QSqlQuery q(db);
            for (int n = 1; n <= runs && ok; ++n) {
                q.prepare("INSERT INTO TTest (PNameTable) VALUES (?)");
                q.addBindValue(QStringLiteral("Т%1").arg(n, 4, 10, QLatin1Char('0')));
                ok = q.exec();
                const QVariant test = q.lastInsertId();
                q.prepare("INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) "
                          "VALUES ('2026-12-11T10:00:00.000', (SELECT MIN(PIndex) FROM TTip), ?)");
                q.addBindValue(test);
                ok = ok && q.exec();
            }
            ok = ok && t.commit();
        }
        Database::close(connection);
        return ok;
    }
};

/// The page's texts, spaces apart (one or several, as the layout puts them).
bool holds(const QString &page, const QString &text)
{
    return page.simplified().contains(text.simplified());
}

} // namespace

class TstPrintGrid : public QObject
{
    Q_OBJECT
private slots:
    void titleByDataSource_data();
    void titleByDataSource();
    void longListOnPagesEveryRowOnce();
    void deviceThatGivesUpIsAFailure();
    void cellsPrintInTheirColours();
    void selectionIsClearedForGood();
    void pdfNameAndReplacing();
    void titlesAreNeverCut();
    void previewToolbar();
};

void TstPrintGrid::titleByDataSource_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<bool>("onPaper");
    QTest::addColumn<QString>("title");
    QTest::newRow("types, print") << "DBTip" << true << "Архив - Список счетчиков";
    QTest::newRow("types, preview") << "DBTip" << false << "Типы счетчиков";
    QTest::newRow("tests, print") << "DBTest" << true << "Архив - Список тестов";
    QTest::newRow("tests, preview") << "DBTest" << false << "Список тестов";
    QTest::newRow("points, print") << "DBTestPoint" << true << "Архив - Параметры поверки";
    QTest::newRow("points, preview") << "DBTestPoint" << false << "Тесты - Параметры поверки";
    QTest::newRow("runs, print") << "archive DBTest" << true << "Архив - Список проведенных поверок";
    QTest::newRow("runs, preview") << "archive DBTest" << false << "Архив - Список проведенных поверок";
    QTest::newRow("meters, preview") << "DBPosition" << false << "Архив - Результаты проведения поверок";
    QTest::newRow("results, print") << "DBResult" << true << "Архив - Результаты проведения поверок в точках";
    QTest::newRow("query result, print") << "DBSQL" << true << "";
    QTest::newRow("query result, preview") << "DBSQL" << false << "";
}

void TstPrintGrid::titleByDataSource()
{
    QFETCH(QString, grid);
    QFETCH(bool, onPaper);
    QFETCH(QString, title);
    Printing w;
    if (grid == "DBSQL") { // a query's result, as the query builder leaves it
        w.dm().ADOSQL->setQuery("SELECT PTip FROM TTip");
        QCOMPARE(w.dm().ADOSQL->open(), QString());
    }
    const QString file = w.dir.filePath("grid.pdf");
    const QStringList pages = onPaper ? w.print(w.grid(grid), file) : w.preview(w.grid(grid), file);
    QVERIFY2(!pages.isEmpty(), qPrintable(w.prompts.texts().join('\n')));
    const QString first = pages.first();
    for (const QString &other : AllTitles)
        if (!title.contains(other))
            QVERIFY2(!holds(first, other), qPrintable(other));
    // The page header, the title, the product line, the grid, then the date.
    const QStringList lines = first.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0).trimmed(), QString("Страница. 1"));
    QCOMPARE(lines.value(1).simplified(), title.isEmpty() ? QString("TK710") : title);
    if (!title.isEmpty())
        QCOMPARE(lines.value(2).simplified(), QString("TK710"));
    QCOMPARE(pages.last().split('\n', Qt::SkipEmptyParts).last().trimmed(),
             reports::protocolDate(QLocale::system(), QDate::currentDate()));
    if (grid == "DBSQL")
        QVERIFY(holds(first, "СЭО-101")); // the query's rows are there
}

void TstPrintGrid::longListOnPagesEveryRowOnce()
{
    // More runs than the list reads at first: the printout reads the rest.
    constexpr int runs = 600;
    Printing w;
    QVERIFY(w.writeRuns(runs));
    w.main().ARefrechExecute();
    base::DBGrid *list = w.grid("archive DBTest");
    QVERIFY(w.dm().ADOMeasure->canFetchMore());

    int previewPages = 0;
    const QStringList pages = w.preview(list, w.dir.filePath("runs.pdf"), &previewPages);
    QVERIFY2(pages.size() > 2, qPrintable(QString::number(pages.size())));
    QCOMPARE(previewPages, pages.size());
    QCOMPARE(w.dm().ADOMeasure->rowCount(), runs);
    for (int p = 0; p < pages.size(); ++p) {
        QCOMPARE(pages[p].split('\n', Qt::SkipEmptyParts).value(0).trimmed(), QStringLiteral("Страница. %1").arg(p + 1));
        QVERIFY2(holds(pages[p], "Дата Тип Обозначение Тест"), qPrintable(QString::number(p + 1)));
        QCOMPARE(holds(pages[p], "TK710"), p == 0);
    }
    const QString all = pages.join('\n');
    for (int n = 1; n <= runs; ++n)
        QCOMPARE(all.count(QStringLiteral("Т%1").arg(n, 4, 10, QLatin1Char('0'))), 1);
}

// A printer or spooler that takes no further page half-way through: not a print.
void TstPrintGrid::deviceThatGivesUpIsAFailure()
{
    struct GivesUp : QPdfWriter
    {
        using QPdfWriter::QPdfWriter;
        int pages = 1;
        bool newPage() override { return ++pages <= 2 && QPdfWriter::newPage(); }
    };
    Printing w;
    QVERIFY(w.writeRuns(200));
    w.main().ARefrechExecute();
    base::DBGrid *list = w.grid("archive DBTest");
    GivesUp device(w.dir.filePath("half.pdf"));
    device.setResolution(base::printResolution());
    QCOMPARE(base::paintGrid(device, *list, {}, {}), base::PrintOutcome::Failed);
    QCOMPARE(device.pages, 3);
}

void TstPrintGrid::cellsPrintInTheirColours()
{
    Printing w;
    QVERIFY(w.writeRuns(1));
    {
        QSqlQuery q(w.dm().database());
        QVERIFY(q.exec("INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber) "
                       "VALUES ((SELECT MAX(PIndex) FROM TMeasure), 1, 1, 'N1')"));
        const QVariant meter = q.lastInsertId();
        // An error beyond its upper limit: the archive shows it light red.
        q.prepare("INSERT INTO TResult (PSecIndex, PPointNumber, PMeasure, PMeasureMax, PMeasureMin) VALUES (?, 1, 1.5, 1, -1)");
        q.addBindValue(meter);
        QVERIFY(q.exec());
    }
    w.main().ARefrechExecute();
    QCOMPARE(w.dm().ADOResult->rowCount(), 1);
    const QString file = w.dir.filePath("results.pdf");
    QVERIFY(!w.print(w.grid("DBResult"), file).isEmpty());

    QProcess render;
    render.start("pdftoppm", {"-r", "50", "-png", "-singlefile", "-f", "1", "-l", "1", file, w.dir.filePath("page")});
    QVERIFY(render.waitForFinished(60000) && render.exitCode() == 0);
    const QImage page(w.dir.filePath("page.png"));
    QVERIFY(!page.isNull());
    int lightRed = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            lightRed += page.pixelColor(x, y) == QColor(255, 215, 215);
    QVERIFY2(lightRed > 20, qPrintable(QString::number(lightRed)));
}

void TstPrintGrid::selectionIsClearedForGood()
{
    Printing w;
    base::DBGrid *types = w.grid("DBTip");
    for (QAction *action : {w.main().APrint, w.main().APrintView, w.main().APrintPdf}) {
        QVERIFY(w.focus(types));
        w.main().ASelectAllExecute();
        QCOMPARE(types->selection(), base::DBGrid::Selection::All);
        w.prompts.onDialog([](QDialog &) { return false; }); // even when nothing is printed then
        action->trigger();
        QCOMPARE(types->selection(), base::DBGrid::Selection::None);
        QVERIFY(types->selectedRows().isEmpty());
    }
}

void TstPrintGrid::pdfNameAndReplacing()
{
    Printing w;
    QVERIFY(w.focus(w.grid("DBTip")));
    const auto save = [&](const QString &chosen) {
        w.prompts.onDialog(choosing(w.dir.filePath(chosen)));
        w.main().APrintPdf->trigger();
    };
    // The extension is added to a name without it.
    save("types");
    QVERIFY(QFile::exists(w.dir.filePath("types.pdf")));
    QVERIFY(holds(fixtures::pdfPages(w.dir.filePath("types.pdf")).value(0), "Архив - Список счетчиков"));
    save("types.txt");
    QVERIFY(QFile::exists(w.dir.filePath("types.txt.pdf")));
    QVERIFY(w.prompts.shown().size() == 1 + 2); // the login, two file dialogs: nothing asked

    // A file there is replaced only when the user says so.
    QFile old(w.dir.filePath("old.PDF"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("earlier") == 7);
    old.close();
    w.prompts.answerQuestions({false});
    save("old.PDF");
    QCOMPARE(w.prompts.lastText(), QString("Файл %1 уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(old.fileName())));
    QCOMPARE(fixtures::fileBytes(old.fileName()), QByteArray("earlier"));
    w.prompts.answerQuestions({true});
    save("old.PDF");
    QCOMPARE(fixtures::pdfPages(old.fileName()).size(), 1);

    // A folder that is not there: said, and nothing written.
    w.prompts.clear();
    save("нет такой папки/types");
    QCOMPARE(w.prompts.shown().size(), 2);
    QVERIFY(w.prompts.lastText().startsWith("Файл " + QDir::toNativeSeparators(w.dir.filePath("нет такой папки/types.pdf")) +
                                            " не записан"));
}

void TstPrintGrid::titlesAreNeverCut()
{
    // A narrow column (a verdict over a check box) is widened to its title's longest word.
    Printing w;
    const QStringList pages = w.print(w.grid("DBPosition"), w.dir.filePath("meters.pdf"));
    QVERIFY(!pages.isEmpty());
    for (const QString title : {"Чувствительность", "Самоход"})
        QVERIFY2(holds(pages.first(), title), qPrintable(pages.first()));
}

void TstPrintGrid::previewToolbar()
{
    Printing w;
    QVERIFY(w.focus(w.grid("DBTip")));
    QStringList captions, zoomSteps;
    int pagesShown = 0;
    bool setupAsked = false;
    w.prompts.onDialog([&](QDialog &d) {
        for (QToolButton *b : d.findChildren<QToolButton *>())
            if (!b->text().isEmpty())
                captions << b->accessibleName();
        for (QAction *a : d.findChild<QToolButton *>("APreviewZoom")->menu()->actions())
            zoomSteps << a->text();
        auto *pages = d.findChild<QPrintPreviewWidget *>();
        pages->updatePreview();
        pagesShown = pages->pageCount();
        d.findChild<QAction *>("APreviewSetup")->trigger(); // the printer chosen, nothing printed
        return false;
    });
    w.prompts.onDialog([&](QDialog &d) {
        setupAsked = d.windowTitle() == "Настройка принтера";
        return false;
    });
    w.main().APrintView->trigger();
    QCOMPARE(captions, QStringList({"Печатать", "Настройка принтера", "Масштаб", "Предыдущая", "Следующая", "Стоп",
                                    "Закрыть", "Сохранить в PDF"}));
    QCOMPARE(zoomSteps, QStringList({"500%", "200%", "150%", "100%", "75%", "50%", "25%", "10%", "По ширине страницы",
                                     "Страница целиком"}));
    QCOMPARE(pagesShown, 1);
    QVERIFY(setupAsked);
}

QTEST_MAIN(TstPrintGrid)
#include "tst_printgrid.moc"
