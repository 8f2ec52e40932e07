// "Сохранить как": the current grid's visible columns and selected rows written as text, CSV,
// HTML, RTF or a workbook, with what the grid shows (coded values as their texts, numbers in
// the regional format of a Russian system) and, in the workbook, numbers as numbers.
#include "base/archive/TFArchiv.h"
#include "base/editors/TFTest.h"
#include "base/editors/TFTip.h"
#include "base/grid/DBGrid.h"
#include "base/data/EditDataSet.h"
#include "base/export/GridDocument.h"
#include "base/data/ReadDataSet.h"
#include "common/Database.h"
#include "tests/fixtures/BaseWindow.h"
#include "tests/fixtures/WorkbookDump.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QSqlQuery>
#include <QTest>
#include <QTextDocument>
#include <QTextTable>

// Tests of the "Сохранить как" export, driven through the running program. SaveWindow seeds the
// archive with runs, starts and logs in, then makes Russian the default locale; enter() makes a
// grid current, and saveAs() scripts the next file dialog before triggering the action, so each
// answer must be set before the action fires. The tests cover how the file name gets its
// extension, which rows are written, what each text format holds, typed workbook cells, rows not
// fetched yet, the replace question and cancelling, and a failed write.
Q_DECLARE_METATYPE(base::SaveAsFormat)

namespace {

using base::SaveAsFormat;

// Test window with helpers to seed the archive, make a grid current and drive the save dialog.
struct SaveWindow : fixtures::BaseWindow
{
    /// The program on the demo database with `runs` archived runs, on a Russian system.
    bool startWith(int runs = 0)
    {
        {
            if (fixtures::openArchive(dir, QStringLiteral("archive-writer")))
                return false;
            // The query lives in this inner block, so it is destroyed before the writer connection
            // is closed below.
            QSqlQuery q(QSqlDatabase::database(QStringLiteral("archive-writer")));
            // One transaction around all inserts, so hundreds of runs commit together.
            q.exec("BEGIN");
            // Minute is i modulo 60, zero-padded, with second 30: i = 5 gives
            // '2026-12-11T10:05:30.000', and run 0 gives 10:00:30. Each run points at the smallest
            // TTip and TTest index.
            for (int i = 0; i < runs; ++i)
                q.exec(QStringLiteral("INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES "
                                      "('2026-12-11T10:%1:30.000', (SELECT MIN(PIndex) FROM TTip), (SELECT MIN(PIndex) FROM TTest))")
                           .arg(i % 60, 2, 10, QLatin1Char('0')));
            q.exec("COMMIT");
        }
        // The seeding connection is closed before the program opens the same archive.
        Database::close(QStringLiteral("archive-writer"));
        if (!startAndLogin())
            return false;
        // The locale is set after start, so values written later use a decimal comma ("5,0") and
        // no group separator.
        QLocale russian(QLocale::Russian, QLocale::Russia);
        russian.setNumberOptions(QLocale::OmitGroupSeparator);
        QLocale::setDefault(russian);
        return true;
    }
    // Activates and maximizes every ExpertChild window above the grid, then focuses it. It returns
    // true only if the grid took focus and became the main window's current grid, which is the
    // grid the save action writes.
    bool enter(base::DBGrid *grid)
    {
        for (QObject *o = grid; o; o = o->parent())
            if (auto *child = qobject_cast<base::ExpertChild *>(o)) {
                main().mdiArea()->setActiveSubWindow(child);
                child->showMaximized();
            }
        return focus(grid) && main().CurrentGrid() == grid;
    }
    /// Answers the next save dialog with `file` and the filter of `format`.
    void chooseFile(const QString &file, SaveAsFormat format)
    {
        // Returning true from the handler accepts the dialog and returning false cancels it, as
        // the cancel test relies on.
        prompts.onDialog([file, format](QDialog &d) {
            auto &dialog = static_cast<QFileDialog &>(d);
            // The filter is taken by the enum's position, so SaveAsFormat order must match the
            // order of saveAsFilters().
            dialog.selectNameFilter(base::saveAsFilters().at(int(format)));
            dialog.selectFile(file);
            return true;
        });
    }
    /// "Сохранить как" of the current grid into `file`.
    void saveAs(const QString &file, SaveAsFormat format)
    {
        chooseFile(file, format);
        // The dialog answer is queued first, because triggering the action opens the dialog at
        // once.
        main().ASaveAS->trigger();
    }
    base::DBGrid &points() const { return *child<base::TFTest>().DBTestPoint; }
};

// Gives an empty array when the file cannot be opened, so a missing file fails the comparison
// instead of aborting the test.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// The lines of a text file written with a byte order mark and CR LF.
QStringList textLines(const QString &path)
{
    QByteArray bytes = fileBytes(path);
    // Without the mark a single explanatory line is returned, so QCOMPARE shows why the lines
    // differ.
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {QStringLiteral("no byte order mark")};
    // Splitting on CR LF leaves a file with bare LF endings as one long line, which then fails the
    // comparison.
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // The final CR LF leaves an empty last element, which is dropped here.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void selectRows(base::DBGrid &grid, const QList<int> &rows)
{
    // Clears any earlier selection, then selects each listed row whole. The order of the list does
    // not matter.
    grid.clearRowSelection();
    for (int r : rows)
        grid.selectionModel()->select(grid.model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Twelve tab-separated titles, matching the twelve columns checked in the HTML table.
const QString PointTitles = "№ Точки\t%U\t%I\tИнв тока\tKM\tLC\tВремя, мин\tВремя, сек\t% max\t% min\tКол-во изм\tПараметры";
// The first and the fifth point of the class 1 test as the test editor shows them.
const QString Point1 = "1\t100\t5,0\tFalse\t1\t*\t1\t0\t1,5\t-1,5\t3\tБез останова";
// Decimal commas come from the Russian default locale, and "L" and "*" are coded values shown as
// text.
const QString Point5 = "5\t100\t10,0\tFalse\t0,5\tL\t0\t30\t1,5\t-1,5\t3\tБез останова";

} // namespace

class TstExportSaveAs : public QObject
{
    Q_OBJECT
private slots:
    void extensionIsAppendedUnlessThere_data();
    void extensionIsAppendedUnlessThere();
    void writesTheSelectedRows();
    void textFormatsShowWhatTheGridShows();
    void workbookHoldsNumbersDatesAndFlags();
    void allRowsOfALongListAfterSelectAll();
    void asksBeforeReplacingAndCancelWritesNothing();
    void failureLeavesNoFile();
};

// An extension is added unless the name already ends with this format's own extension, in any
// letter case. Another format's extension, or the letters without a dot, do not count, so
// "report.csv" saved as text becomes "report.csv.txt".
void TstExportSaveAs::extensionIsAppendedUnlessThere_data()
{
    QTest::addColumn<SaveAsFormat>("format");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("text in capitals") << SaveAsFormat::Text << "/x/report.TXT" << "/x/report.TXT";
    QTest::newRow("text without") << SaveAsFormat::Text << "/x/report" << "/x/report.txt";
    QTest::newRow("text named .csv") << SaveAsFormat::Text << "/x/report.csv" << "/x/report.csv.txt";
    QTest::newRow("csv") << SaveAsFormat::Csv << "/x/list" << "/x/list.csv";
    QTest::newRow("ends in the letters only") << SaveAsFormat::Csv << "/x/listcsv" << "/x/listcsv.csv";
    QTest::newRow("html") << SaveAsFormat::Html << "/x/page.htm" << "/x/page.htm";
    QTest::newRow("rtf") << SaveAsFormat::Rtf << "/x/doc" << "/x/doc.rtf";
    QTest::newRow("workbook, four letters") << SaveAsFormat::Workbook << "/x/book.XLSX" << "/x/book.XLSX";
    QTest::newRow("workbook named .xls") << SaveAsFormat::Workbook << "/x/book.xls" << "/x/book.xls.xlsx";
}

void TstExportSaveAs::extensionIsAppendedUnlessThere()
{
    QFETCH(SaveAsFormat, format);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    // saveAsFile only maps names, so no window is needed.
    QCOMPARE(base::saveAsFile(format, chosen), written);
}

void TstExportSaveAs::writesTheSelectedRows()
{
    SaveWindow w;
    QVERIFY(w.startWith());
    base::DBGrid &points = w.points();
    QVERIFY(w.enter(&points));
    const QString file = w.dir.filePath("points.txt");

    // Rows picked one by one are written in the grid's order.
    selectRows(points, {4, 0});
    w.saveAs(file, SaveAsFormat::Text);
    // Rows 4 and 0 were selected in that order, yet row 0 comes first.
    QCOMPARE(textLines(file), (QStringList{PointTitles, Point1, Point5}));

    // Without a selection, the current row.
    QVERIFY(w.dm().ADOTestPoint->setCurrentRow(4));
    points.clearRowSelection();
    QCOMPARE(points.selection(), base::DBGrid::Selection::None);
    w.saveAs(file, SaveAsFormat::Text);
    QCOMPARE(textLines(file), (QStringList{PointTitles, Point5}));

    // "Выделить все": every row.
    w.main().ASelectAll->trigger();
    w.saveAs(file, SaveAsFormat::Text);
    const QStringList lines = textLines(file);
    // One title line plus all eight points, and lines[5] holds grid row 4.
    QCOMPARE(lines.size(), 1 + 8);
    QCOMPARE(lines[1], Point1);
    QCOMPARE(lines[5], Point5);
}

void TstExportSaveAs::textFormatsShowWhatTheGridShows()
{
    SaveWindow w;
    QVERIFY(w.startWith());
    base::DBGrid &points = w.points();
    QVERIFY(w.enter(&points));
    selectRows(points, {0, 4});

    // CSV: a Russian system's spreadsheet splits at semicolons; values with one are quoted.
    QVERIFY(w.dm().ADOTestPoint->setCurrentRow(0));
    // The name has no extension, so the file is written as points.csv.
    w.saveAs(w.dir.filePath("points"), SaveAsFormat::Csv);
    QCOMPARE(textLines(w.dir.filePath("points.csv")),
             (QStringList{QString(PointTitles).replace('\t', ';'), QString(Point1).replace('\t', ';'),
                          QString(Point5).replace('\t', ';')}));
    QVERIFY(w.enter(w.child<base::TFTip>().DBTip));
    QSqlQuery q(w.dm().database());
    // Gives tip '02' a maker containing quotes and a semicolon, then refreshes and moves to that
    // row.
    QVERIFY(q.exec("UPDATE TTip SET PMaker = 'Завод \"Прибор\"; цех 2' WHERE PIdentificator = '02'"));
    w.main().ARefrech->trigger();
    QVERIFY(w.dm().ADOTip->locate("PIdentificator", "02"));
    base::DBGrid &tip = *w.child<base::TFTip>().DBTip;
    // With no selection, the located row is the one written.
    tip.clearRowSelection();
    const int makerColumn = w.dm().ADOTip->fieldIndex("PMaker");
    const bool makerShown = !tip.isColumnHidden(makerColumn);
    // Only visible columns are written, so the maker column is shown for this save and its earlier
    // state restored after it.
    tip.setColumnHidden(makerColumn, false);
    w.saveAs(w.dir.filePath("maker.csv"), SaveAsFormat::Csv);
    tip.setColumnHidden(makerColumn, !makerShown);
    // The value is wrapped in quotes with its inner quotes doubled, and value(1) is the first data
    // row.
    QVERIFY2(textLines(w.dir.filePath("maker.csv")).value(1).contains(";\"Завод \"\"Прибор\"\"; цех 2\""),
             qPrintable(textLines(w.dir.filePath("maker.csv")).value(1)));

    // HTML, read by another reader: Qt's rich text import.
    QVERIFY(w.enter(&points));
    selectRows(points, {0, 4});
    w.saveAs(w.dir.filePath("points"), SaveAsFormat::Html);
    QTextDocument page;
    page.setHtml(QString::fromUtf8(fileBytes(w.dir.filePath("points.htm"))));
    // The table is expected as the first child frame of the root frame.
    auto *table = qobject_cast<QTextTable *>(page.rootFrame()->childFrames().value(0));
    QVERIFY(table);
    // Header plus the two selected rows.
    QCOMPARE(table->rows(), 3);
    QCOMPARE(table->columns(), 12);
    QStringList row2;
    for (int c = 0; c < table->columns(); ++c)
        row2 << table->cellAt(2, c).firstCursorPosition().block().text();
    QCOMPARE(row2.join('\t'), Point5);
    QCOMPARE(table->cellAt(0, 11).firstCursorPosition().block().text(), QString("Параметры"));
    QCOMPARE(page.metaInformation(QTextDocument::DocumentTitle), QString("Тесты"));

    // RTF: the Cyrillic titles as Unicode escapes, the titles bold, one table row a grid row.
    w.saveAs(w.dir.filePath("points"), SaveAsFormat::Rtf);
    // The RTF save uses the same two selected rows.
    const QByteArray rtf = fileBytes(w.dir.filePath("points.rtf"));
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi"));
    QVERIFY(rtf.contains("{\\b \\u1055?\\u1072?\\u1088?\\u1072?\\u1084?\\u1077?\\u1090?\\u1088?\\u1099?}\\cell")); // Параметры
    QVERIFY(rtf.contains(" {L}\\cell"));
    // Three rows: the header and the two points.
    QCOMPARE(rtf.count("\\row"), 3);
    // Raw UTF-8 text never appears in the RTF.
    QVERIFY(!rtf.contains(QByteArray("Параметры")));
}

void TstExportSaveAs::workbookHoldsNumbersDatesAndFlags()
{
    SaveWindow w;
    // One archived run, so the runs grid below has exactly one data row.
    QVERIFY(w.startWith(1));
    base::DBGrid &points = w.points();
    QVERIFY(w.enter(&points));
    selectRows(points, {4});
    w.saveAs(w.dir.filePath("points"), SaveAsFormat::Workbook);
    // The dump reports failure under "error"; otherwise each cell maps to an array of value and
    // type letter.
    QJsonObject dump = fixtures::dumpWorkbook(w.dir.filePath("points.xlsx"));
    QVERIFY2(!dump.contains("error"), qPrintable(dump.value("error").toString()));
    const QJsonObject sheets = dump.value("sheets").toObject();
    // The sheet here is named "points" and below "runs", each time the file's base name.
    QCOMPARE(sheets.keys(), QStringList{"points"});
    const QJsonObject cells = sheets.value("points").toObject().value("cells").toObject();
    const auto cell = [&](const char *ref) { return cells.value(ref).toArray(); };
    QCOMPARE(cell("A1").at(0).toString(), QString("№ Точки"));
    QCOMPARE(cell("C2").at(0).toDouble(), 10.0);       // %I, a number
    QCOMPARE(cell("C2").at(1).toString(), QString("n"));
    QCOMPARE(cell("D2").at(0).toBool(), false);        // reverse current, a flag
    QCOMPARE(cell("D2").at(1).toString(), QString("b"));
    QCOMPARE(cell("E2").at(0).toDouble(), 0.5);
    QCOMPARE(cell("F2").at(0).toString(), QString("L")); // a coded value as its text
    QCOMPARE(cell("L2").at(0).toString(), QString("Без останова"));
    // Twelve title cells and twelve cells of the one selected row, so nothing else was written.
    QCOMPARE(cells.size(), 12 + 12);

    // The run's date as a date.
    QVERIFY(w.enter(w.child<base::TFArchiv>().DBTest));
    w.saveAs(w.dir.filePath("runs.xlsx"), SaveAsFormat::Workbook);
    dump = fixtures::dumpWorkbook(w.dir.filePath("runs.xlsx"));
    const QJsonObject runs = dump.value("sheets").toObject().value("runs").toObject().value("cells").toObject();
    QCOMPARE(runs.value("A1").toArray().at(0).toString(), QString("Дата"));
    // Run 0 was seeded at 10:00:30, and the type letter "d" marks it as a date.
    QCOMPARE(runs.value("A2").toArray().at(0).toString(), QString("2026-12-11 10:00:30"));
    QCOMPARE(runs.value("A2").toArray().at(1).toString(), QString("d"));
}

void TstExportSaveAs::allRowsOfALongListAfterSelectAll()
{
    // More runs than the list reads at once: the rows not read yet are written too.
    SaveWindow w;
    // 700 runs, more than the runs list reads at once.
    QVERIFY(w.startWith(700));
    base::DBGrid &runs = *w.child<base::TFArchiv>().DBTest;
    QVERIFY(w.enter(&runs));
    // Confirms rows were still unread before "Выделить все" and the save.
    QVERIFY(w.dm().ADOMeasure->canFetchMore());
    w.main().ASelectAll->trigger();
    w.saveAs(w.dir.filePath("runs.txt"), SaveAsFormat::Text);
    const QStringList lines = textLines(w.dir.filePath("runs.txt"));
    QCOMPARE(lines.size(), 1 + 700);
    // The last run is written, with its date in Russian day.month.year form.
    QVERIFY(lines.last().startsWith("11.12.2026 10:"));
}

void TstExportSaveAs::asksBeforeReplacingAndCancelWritesNothing()
{
    SaveWindow w;
    QVERIFY(w.startWith());
    QVERIFY(w.enter(&w.points()));
    const QString file = w.dir.filePath("report.txt");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    // The name typed without its extension names the file there: the question comes.
    w.prompts.answerQuestions({false});
    w.saveAs(w.dir.filePath("report"), SaveAsFormat::Text);
    QCOMPARE(w.prompts.shown().last().kind, ScriptedPrompts::Shown::Question);
    // The path in the question uses the system's native separators.
    QCOMPARE(w.prompts.lastText(), QString("Файл %1 уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(file)));
    // Answering No leaves the old contents untouched.
    QCOMPARE(fileBytes(file), QByteArray("earlier"));
    w.prompts.answerQuestions({true});
    w.saveAs(w.dir.filePath("report"), SaveAsFormat::Text);
    // Answering Yes replaces the file with the export.
    QCOMPARE(textLines(file).value(0), PointTitles);

    // The dialog cancelled, or accepted without a name: nothing asked, nothing written.
    const QStringList files = QDir(w.dir.path()).entryList(QDir::Files | QDir::Hidden);
    w.prompts.clear();
    // First the dialog is cancelled, then it is accepted with no name chosen.
    w.prompts.onDialog([](QDialog &) { return false; });
    w.main().ASaveAS->trigger();
    w.prompts.onDialog([](QDialog &) { return true; });
    w.main().ASaveAS->trigger();
    // Only the two dialogs were shown: no question and no error came.
    QCOMPARE(w.prompts.texts(), (QStringList{"Сохранить как", "Сохранить как"}));
    QCOMPARE(QDir(w.dir.path()).entryList(QDir::Files | QDir::Hidden), files);
}

void TstExportSaveAs::failureLeavesNoFile()
{
    SaveWindow w;
    QVERIFY(w.startWith());
    QVERIFY(w.enter(&w.points()));
    // Both a text format and the workbook are checked.
    for (SaveAsFormat format : {SaveAsFormat::Text, SaveAsFormat::Workbook}) {
        // The "missing" folder does not exist, so the write must fail.
        w.saveAs(w.dir.filePath("missing/points"), format);
        // Each failure shows an error prompt that starts with the fixed text.
        QCOMPARE(w.prompts.shown().last().icon, Prompts::Icon::Error);
        QVERIFY2(w.prompts.lastText().startsWith("Таблица не сохранена: "), qPrintable(w.prompts.lastText()));
    }
    // The failed saves did not create the folder.
    QVERIFY(!QDir(w.dir.filePath("missing")).exists());
}

QTEST_MAIN(TstExportSaveAs)
#include "tst_exportsaveas.moc"
