// The archive browser "Архив": the runs, the meters of the current run and the results of
// the current meter following each other; the verdict words; an error outside its limits
// in light red; sorting the runs by a title click; deletes of runs, meters and results with
// what is stored under them, in one transaction, a failure shown and nothing deleted.
//
// Every test seeds the archive of a demo database as the controller writes it:
//   run 1 (11 Dec 2026, type "Б") — meter 1 (3 results), meter 2 (2 results)
//   run 2 (10 Dec 2026, type "А") — meter 3 (1 result)
//   run 3 (12 Dec 2026, type "В") — meter 4 (2 results), meter 5 (none)
#include "base/archive/ArchiveCells.h"
#include "base/archive/TFArchiv.h"
#include "base/grid/DBGrid.h"
#include "base/grid/DBNavigator.h"
#include "base/data/ReadDataSet.h"
#include "tests/fixtures/BaseWindow.h"
#include "tests/fixtures/RefusedWrites.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QSqlQuery>
#include <QStyledItemDelegate>

using fixtures::shownTitles;

namespace {

// The delete confirmation must show exactly this caption and question; both are compared verbatim
// after each delete and after a refused one.
const QString DeleteCaption = QStringLiteral("Удаление данных");
const QString DeleteQuestion = QStringLiteral("Удалить все выделенные записи ?");

/// The database program logged in on a demo database, the archive window in front.
struct Archive
{
    // Members start in the order they are declared: the window first, then the login, then the
    // archive pointer, which reads `ready`. Moving `a` above `ready` would make it read an
    // uninitialised flag.
    fixtures::BaseWindow w;
    bool ready = w.startAndLogin();
    base::TFArchiv *a = ready ? &w.child<base::TFArchiv>() : nullptr;
    // Empty until seed() fills them, so a test that indexes them must call seed() first.
    QList<qlonglong> runs, meters;

    // Without a login it returns at once and leaves `a` null, so every test checks `ready` before
    // touching the window.
    Archive()
    {
        if (!ready)
            return;
        w.main().mdiArea()->setActiveSubWindow(a);
        a->showMaximized();
        // Prompts raised during start and login are dropped here, so a test counting shown() sees
        // only the prompts its own steps raised.
        w.prompts.clear();
    }

    QSqlQuery run(const QString &sql, const QVariantList &values = {}) const { return w.run(sql, values); }
    qlonglong insert(const QString &sql, const QVariantList &values) const
    {
        // The key of the row just inserted. A query that fails gives an invalid id, and that reads
        // as 0.
        return run(sql, values).lastInsertId().toLongLong();
    }
    int count(const QString &table) const
    {
        // `table` is pasted into the statement as it is, so a caller may append a WHERE clause to
        // it, as the delete test does.
        QSqlQuery q = run(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        // No row (for example, a failed query) gives -1, which can never match a real count.
        return q.next() ? q.value(0).toInt() : -1;
    }
    // The order is runs, meters, results, the same order as the "left" column of the delete data.
    QList<int> counts() const { return {count("TMeasure"), count("TPositionCH"), count("TResult")}; }

    // Each run gets its own type and test row, so the runs' types differ. For "Б" the
    // identificator is "Б-1". Returns the new run's key.
    qlonglong addRun(const QString &date, const QString &tip, const QString &test) const
    {
        const qlonglong t = insert("INSERT INTO TTip (PTip, PIdentificator) VALUES (?, ?)", {tip, tip + "-1"});
        const qlonglong s = insert("INSERT INTO TTest (PNameTable) VALUES (?)", {test});
        return insert("INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES (?, ?, ?)", {date, t, s});
    }
    qlonglong addMeter(qlonglong runKey, int position) const
    {
        // The stand is always 1 and the number is built from the position, so position 3 gives
        // "N3". The verdict PTotal is 1.
        return insert("INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber, PTotal) "
                      "VALUES (?, 1, ?, ?, 1)",
                      {runKey, position, QStringLiteral("N%1").arg(position)});
    }
    // An empty QVariant is bound as SQL NULL, which is how the tests store a missing reading or
    // limit. The default 0.1 lies inside the default limits -1 .. 1.
    void addResult(qlonglong meter, int point, const QVariant &measure = 0.1, const QVariant &max = 1.0,
                   const QVariant &min = -1.0) const
    {
        run("INSERT INTO TResult (PSecIndex, PPointNumber, PMeasure, PMeasureMax, PMeasureMin) VALUES (?, ?, ?, ?, ?)",
            {meter, point, measure, max, min});
    }
    /// The archive of the header comment, shown as after F5.
    void seed()
    {
        // Inserted out of date order (11, 10, 12 Dec), so the key order and the date order differ.
        // The sort test relies on that.
        runs = {addRun("2026-12-11T10:00:00.000", "Б", "Т1"), addRun("2026-12-10T09:00:00.000", "А", "Т2"),
                addRun("2026-12-12T08:00:00.000", "В", "Т3")};
        // meters[0] and [1] belong to run 1, [2] to run 2, and [3] and [4] to run 3. Positions 1
        // to 5 make the numbers N1 to N5.
        meters = {addMeter(runs[0], 1), addMeter(runs[0], 2), addMeter(runs[1], 3), addMeter(runs[2], 4),
                  addMeter(runs[2], 5)};
        // The point numbers differ per meter (1-3, 11-12, 21, 31-32), so a list of points shows
        // which meter's results are loaded. That gives 8 results in all, and meter 5 has none.
        for (int p = 1; p <= 3; ++p)
            addResult(meters[0], p);
        for (int p = 1; p <= 2; ++p)
            addResult(meters[1], 10 + p);
        addResult(meters[2], 21);
        for (int p = 1; p <= 2; ++p)
            addResult(meters[3], 30 + p);
        // The rows went in by plain SQL after the grids had read, so the refresh is what makes
        // them appear.
        w.main().ARefrech->trigger();
    }

    // Reads `field` from every row, in grid order, so key lists can be compared in one go.
    static QList<qlonglong> column(const base::DataSet &ds, const QString &field)
    {
        QList<qlonglong> out;
        for (int row = 0; row < ds.rowCount(); ++row)
            out << ds.value(row, field).toLongLong();
        return out;
    }
    /// Picks these rows of `grid` as the user does with Ctrl+click.
    static void pick(base::DBGrid *grid, const QList<int> &rows)
    {
        // Without this, the rows picked would add to an earlier selection such as select-all.
        grid->clearRowSelection();
        for (int row : rows)
            grid->selectionModel()->select(grid->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    /// The text a cell of `field` shows, as its column's delegate gives it.
    static QString cellText(base::DBGrid *grid, int row, const QString &field)
    {
        const QModelIndex index = grid->model()->index(row, grid->dataSet()->fieldIndex(field));
        // Assumes the column's delegate derives from QStyledItemDelegate. displayText uses the
        // default QLocale, the same one the date check builds its expectation from.
        auto *cells = static_cast<QStyledItemDelegate *>(grid->itemDelegateForIndex(index));
        return cells->displayText(index.data(Qt::DisplayRole), QLocale());
    }
    /// The text a cell of `field` is painted and printed with (the delegate's style option).
    static QString paintedText(base::DBGrid *grid, int row, const QString &field)
    {
        // initStyleOption is protected. A local subclass can name it as &Painted::initStyleOption,
        // whose type is a pointer to a QStyledItemDelegate member. Calling that on the grid's
        // delegate dispatches virtually to its override.
        struct Painted : QStyledItemDelegate
        {
            static QString of(const QStyledItemDelegate &d, const QModelIndex &index)
            {
                QStyleOptionViewItem option;
                (d.*&Painted::initStyleOption)(&option, index);
                // This is the text painting and printing use, which may differ from displayText,
                // so the verdict test checks both.
                return option.text;
            }
        };
        const QModelIndex index = grid->model()->index(row, grid->dataSet()->fieldIndex(field));
        return Painted::of(*static_cast<QStyledItemDelegate *>(grid->itemDelegateForIndex(index)), index);
    }
    /// The colour painted at the left edge of a cell of `field`, in the middle of its height.
    static QColor cellColour(base::DBGrid *grid, int row, const QString &field)
    {
        const QModelIndex index = grid->model()->index(row, grid->dataSet()->fieldIndex(field));
        // The cell must be inside the viewport before it is grabbed, otherwise its rectangle lies
        // outside the image.
        grid->scrollTo(index);
        const QRect r = grid->visualRect(index);
        // The colour is sampled 2 pixels inside the left edge, at the vertical middle of the cell.
        return grid->viewport()->grab().toImage().pixelColor(r.left() + 2, r.center().y());
    }
};

} // namespace

class TstArchive : public QObject
{
    Q_OBJECT
private slots:
    void windowShowsThreeLevelsToLookAtAndDelete();
    void metersAndResultsFollowTheCurrentRunAndMeter();
    void verdictCodesShowTheirWords();
    void errorOutsideItsLimitsIsHighlighted();
    void titleClickSortsTheRuns();
    // QTest pairs this with the slot of the same name and runs that slot once per row. Each run
    // builds its own Archive and seed.
    void deletesTheChosenRowsWithWhatIsStoredUnderThem_data();
    void deletesTheChosenRowsWithWhatIsStoredUnderThem();
    void answeringNoDeletesNothing();
    void aFailedDeleteIsShownAndDeletesNothing();
    void deletingAllKeepsARunSavedAfterTheListWasRead();
};

void TstArchive::windowShowsThreeLevelsToLookAtAndDelete()
{
    Archive f;
    QVERIFY(f.ready);
    f.seed();
    base::TFArchiv &a = *f.a;
    // Lists the visible column titles in order, so hidden key columns are not counted.
    QCOMPARE(shownTitles(a.DBTest), (QStringList{"Дата", "Тип", "Обозначение", "Тест"}));
    QCOMPARE(shownTitles(a.DBPosition), (QStringList{"Стенд", "Позиция", "Номер", "Чувствительность", "Самоход",
                                                     "Счетное устр (тариф1)", "Счетное устр (тариф2)", "Итог"}));
    QCOMPARE(shownTitles(a.DBResult), (QStringList{"№ Точки", "% U", "% I", "Инв. тока", "KM", "Погрешность, %", "СКО",
                                                   "max, %", "min, %", "Время, мин", "Время, сек", "Кол. изм."}));
    // Stacked top to bottom under their captions.
    auto *splitter = a.findChild<QSplitter *>("Splitter1");
    QVERIFY(splitter);
    QCOMPARE(splitter->orientation(), Qt::Vertical);
    QStringList captions;
    for (int i = 0; i < splitter->count(); ++i)
        captions << splitter->widget(i)->findChild<QLabel *>()->text();
    // The captions are compared with their leading spaces and the trailing space.
    QCOMPARE(captions, (QStringList{"   Архив проверок ", "   Результаты поверки", "   Погрешность счетчиков"}));
    QCOMPARE(a.DBResult->accessibleName(), QString("Погрешность счетчиков"));

    // The date in the regional short format with the time.
    const QLocale locale;
    // Row 0 is run 1 (11 Dec, 10:00), because no sort has run yet. Its expected text is the
    // locale's short date followed by " 10:00:00".
    QCOMPARE(Archive::cellText(a.DBTest, 0, "PDate"),
             locale.toString(QDateTime(QDate(2026, 12, 11), QTime(10, 0)),
                             locale.dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm:ss")));

    // Nothing is typed: the navigator moves and deletes only, and no cell opens an editor.
    base::DBNavigator &nav = *a.navigator();
    for (QAction *shown : {nav.DataSetFirst1, nav.DataSetPrior1, nav.DataSetNext1, nav.DataSetLast1, nav.DataSetDelete1})
        QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
    for (QAction *hidden : {nav.DataSetInsert1, nav.DataSetPost1, nav.DataSetCancel1})
        QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
    QCOMPARE(nav.DataSetDelete1->text(), QString("Удалить запись"));
    QCOMPARE(nav.DataSetDelete1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // Focusing a grid must make it both the navigator's data set and the main window's current
    // grid. F2 and a digit would open an editor in an editable view. Focus staying on the grid and
    // the Browse state show that none opened.
    for (base::DBGrid *grid : {a.DBTest, a.DBPosition, a.DBResult}) {
        QVERIFY(f.w.focus(grid));
        QCOMPARE(nav.dataSet(), grid->dataSet());
        QCOMPARE(f.w.main().CurrentGrid(), grid);
        QTest::keyClick(grid, Qt::Key_F2);
        QTest::keyClick(grid, Qt::Key_5);
        QCOMPARE(QApplication::focusWidget(), grid); // no cell editor took it
        QCOMPARE(grid->dataSet()->state(), base::DataSet::State::Browse);
    }
    // Still 3 runs, 5 meters and 8 results, as seeded.
    QCOMPARE(f.counts(), (QList<int>{3, 5, 8}));
}

void TstArchive::metersAndResultsFollowTheCurrentRunAndMeter()
{
    Archive f;
    QVERIFY(f.ready);
    f.seed();
    base::TFArchiv &a = *f.a;
    const base::TDM &dm = f.w.dm();
    // Before any sort, the runs come back in insertion order, with run 1 current.
    QCOMPARE(Archive::column(*dm.ADOMeasure, "PIndex"), f.runs);
    QCOMPARE(Archive::column(*dm.ADOPosition, "PIndex"), (QList<qlonglong>{f.meters[0], f.meters[1]}));
    QCOMPARE(Archive::column(*dm.ADOResult, "PPointNumber"), (QList<qlonglong>{1, 2, 3}));

    // The user goes down the runs: the meters and the first meter's results follow.
    QVERIFY(f.w.focus(a.DBTest));
    // Run 2 has the single meter meters[2], whose one result is point 21.
    QTest::keyClick(a.DBTest, Qt::Key_Down);
    QCOMPARE(Archive::column(*dm.ADOPosition, "PIndex"), (QList<qlonglong>{f.meters[2]}));
    QCOMPARE(a.DBPosition->model()->rowCount(), 1);
    QCOMPARE(Archive::column(*dm.ADOResult, "PPointNumber"), (QList<qlonglong>{21}));
    // The navigator still drives the runs, because DBTest holds the focus, so Next moves to run 3
    // and its two meters.
    a.navigator()->DataSetNext1->trigger();
    QCOMPARE(Archive::column(*dm.ADOPosition, "PIndex"), (QList<qlonglong>{f.meters[3], f.meters[4]}));

    // Back on the first run, down its meters: the second meter's results.
    a.navigator()->DataSetFirst1->trigger();
    // Only after focus moves to the meters does Down move along the meters, here to meter 2 with
    // points 11 and 12.
    QVERIFY(f.w.focus(a.DBPosition));
    QTest::keyClick(a.DBPosition, Qt::Key_Down);
    QCOMPARE(dm.ADOPosition->currentValue("PIndex").toLongLong(), f.meters[1]);
    QCOMPARE(Archive::column(*dm.ADOResult, "PPointNumber"), (QList<qlonglong>{11, 12}));
    QCOMPARE(a.DBResult->model()->rowCount(), 2);

    // A meter without results shows none.
    a.DBTest->setCurrentIndex(a.DBTest->model()->index(2, dm.ADOMeasure->fieldIndex("PDate")));
    // Row 1 of run 3's meters is meters[4], which has no results. Setting the current cell in code
    // moves the data sets just as keys do.
    a.DBPosition->setCurrentIndex(a.DBPosition->model()->index(1, dm.ADOPosition->fieldIndex("PNumber")));
    QCOMPARE(dm.ADOResult->rowCount(), 0);
}

void TstArchive::verdictCodesShowTheirWords()
{
    Archive f;
    QVERIFY(f.ready);
    struct Case
    {
        const char *field;
        QVariant code;
        QString word;
    };
    // Stored as NULL, to check the words shown for a missing code.
    const QVariant empty;
    const QList<Case> cases{
        {"PSensitivity", 0, "Не проводился"}, {"PSensitivity", 1, "Есть"},          {"PSensitivity", 2, "Нет"},
        {"PSensitivity", empty, "Не проводился"},
        {"PSamochod", 0, "Не проводился"},    {"PSamochod", 1, "Есть"},             {"PSamochod", 2, "Нет"},
        {"PCountDevice", 0, "Не проводился"}, {"PCountDevice", 1, "Годен"},         {"PCountDevice", 2, "Не годен"},
        {"PCountDevice1", 1, "Годен"},        {"PCountDevice1", 2, "Не годен"},     {"PCountDevice1", empty, "Не проводился"},
        {"PTotal", 0, "Нет данных"},          {"PTotal", 1, "Годен"},               {"PTotal", 2, "Не годен"},
        {"PTotal", empty, "Нет данных"},      {"PTotal", 7, "7"},
    };
    const qlonglong runKey = f.addRun("2026-12-11T10:00:00.000", "А", "Т1");
    // Each row under the one run sets a single verdict column and leaves the others to the table's
    // defaults. Row r is expected to show case r.
    for (const Case &c : cases)
        f.run(QStringLiteral("INSERT INTO TPositionCH (PSecIndex, %1) VALUES (?, ?)").arg(c.field), {runKey, c.code});
    // A register carried out (its point recorded) that the operator never judged.
    f.run("INSERT INTO TPositionCH (PSecIndex, PCountDevice, PCountDeviceNumPoint, PCountDevice1, "
          "PCountDeviceNumPoint1) VALUES (?, 0, 6, 2, 7)", {runKey});
    f.w.main().ARefrech->trigger();
    // 18 cases plus the unjudged row gives 19 meters.
    QCOMPARE(f.w.dm().ADOPosition->rowCount(), int(cases.size()) + 1);
    for (int row = 0; row < cases.size(); ++row) {
        // On failure, the message names the field, the stored code and the word actually shown.
        QVERIFY2(Archive::cellText(f.a->DBPosition, row, cases[row].field) == cases[row].word,
                 qPrintable(QStringLiteral("%1 = %2 shows %3")
                                .arg(cases[row].field, cases[row].code.toString(),
                                     Archive::cellText(f.a->DBPosition, row, cases[row].field))));
        // The painted or printed text must show the same word as displayText.
        QCOMPARE(Archive::paintedText(f.a->DBPosition, row, cases[row].field), QString(cases[row].word));
    }
    // The unjudged row was inserted last, so its index equals the number of cases.
    const int unjudged = int(cases.size());
    // Code 0 with point 6 recorded shows "Нет данных", not "Не проводился". Code 2 with a point
    // still shows "Не годен".
    QCOMPARE(Archive::paintedText(f.a->DBPosition, unjudged, "PCountDevice"), QString("Нет данных"));
    QCOMPARE(Archive::paintedText(f.a->DBPosition, unjudged, "PCountDevice1"), QString("Не годен"));
}

void TstArchive::errorOutsideItsLimitsIsHighlighted()
{
    Archive f;
    QVERIFY(f.ready);
    struct Case
    {
        const char *name;
        QVariant measure, max, min;
        bool highlighted;
    };
    const QVariant empty;
    const QList<Case> cases{
        {"inside", 0.5, 1.0, -1.0, false},
        {"above the maximum", 1.2, 1.0, -1.0, true},
        {"below the minimum", -1.2, 1.0, -1.0, true},
        {"on the maximum", 1.0, 1.0, -1.0, false},
        {"on the minimum", -1.0, 1.0, -1.0, false},
        {"-1.5 within +-1", -1.5, 1.0, -1.0, true},
        {"0.9 with limits -2 .. -1", 0.9, -1.0, -2.0, true},
        {"-1.5 with limits -2 .. -1", -1.5, -1.0, -2.0, false},
        {"0.5 with no maximum", 0.5, empty, -1.0, true},
        {"-0.5 with no maximum", -0.5, empty, -1.0, false},
        {"no reading at a point carried out", empty, 1.0, -1.0, true},
        {"1.0004 on the maximum as stored", 1.0004, 1.0, -1.0, false},
        {"1.0006 over it", 1.0006, 1.0, -1.0, true},
    };
    // One run with one meter holds every case. The point numbers 1 to 13 keep row r on case r.
    const qlonglong meter = f.addMeter(f.addRun("2026-12-11T10:00:00.000", "А", "Т1"), 1);
    for (int i = 0; i < cases.size(); ++i)
        f.addResult(meter, i + 1, cases[i].measure, cases[i].max, cases[i].min);
    f.w.main().ARefrech->trigger();
    base::DBGrid *grid = f.a->DBResult;
    QCOMPARE(grid->model()->rowCount(), int(cases.size()));
    // Painted not selected, then each one as the selected row: a bad result stays red.
    QVERIFY(f.w.focus(f.a->DBTest));
    for (const bool selected : {false, true})
        for (int row = 0; row < cases.size(); ++row) {
            grid->clearRowSelection();
            if (selected)
                grid->setCurrentIndex(grid->model()->index(row, 0));
            QVERIFY(grid->selectionModel()->isRowSelected(row) == selected);
            // Red means the pixel equals outsideLimitsColor. For example, 1.2 with limits -1 .. 1
            // is red, while 1.0 on the maximum is not.
            const bool red = Archive::cellColour(grid, row, "PMeasure") == base::outsideLimitsColor();
            QVERIFY2(red == cases[row].highlighted,
                     qPrintable(QStringLiteral("%1%2").arg(cases[row].name, selected ? " (selected)" : "")));
        }
    // Only the error column is coloured.
    QVERIFY(Archive::cellColour(grid, 1, "PMeasureMax") != base::outsideLimitsColor());
}

void TstArchive::titleClickSortsTheRuns()
{
    Archive f;
    QVERIFY(f.ready);
    f.seed();
    base::DBGrid *grid = f.a->DBTest;
    const base::ReadDataSet &runs = *f.w.dm().ADOMeasure;
    // Clicks 5 pixels into the left of the field's header section at mid-height, then returns the
    // run keys in their new order.
    const auto click = [&](const QString &field) {
        QHeaderView *header = grid->horizontalHeader();
        const int column = runs.fieldIndex(field);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        return Archive::column(runs, "PIndex");
    };
    const qlonglong r1 = f.runs[0], r2 = f.runs[1], r3 = f.runs[2];
    // Ascending by date: 10 Dec (r2), 11 Dec (r1), 12 Dec (r3).
    QCOMPARE(click("PDate"), (QList<qlonglong>{r2, r1, r3}));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // A second click on the same title reverses the order.
    QCOMPARE(click("PDate"), (QList<qlonglong>{r3, r1, r2}));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // A new column starts ascending: types А, Б, В give r2, r1, r3.
    QCOMPARE(click("PTip"), (QList<qlonglong>{r2, r1, r3}));
    // Tests Т1, Т2, Т3 give r1, r2, r3. Clicking again gives r3, r2, r1.
    QCOMPARE(click("PNameTable"), (QList<qlonglong>{r1, r2, r3}));
    QCOMPARE(click("PNameTable"), (QList<qlonglong>{r3, r2, r1}));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), runs.fieldIndex("PNameTable"));
    // The meters shown are those of the run the grid stands on.
    QCOMPARE(Archive::column(*f.w.dm().ADOPosition, "PSecIndex").value(0), runs.currentValue("PIndex").toLongLong());
}

void TstArchive::deletesTheChosenRowsWithWhatIsStoredUnderThem_data()
{
    QTest::addColumn<QString>("gridName");
    // The columns are the grid's objectName, the rows to pick with the two special cases described
    // here, and the counts expected afterwards.
    QTest::addColumn<QList<int>>("picked"); ///< rows picked; empty: all rows; {-1}: the current row only
    QTest::addColumn<QList<int>>("left");   ///< runs, meters, results

    // Run 1 is current after seeding. Removing it takes its 2 meters and 5 results: 3, 5, 8
    // becomes 2, 3, 3.
    QTest::newRow("the current run") << "DBTest" << QList<int>{-1} << QList<int>{2, 3, 3};
    // Rows 0 and 2 are runs 1 and 3, together holding 4 meters and 7 results, which leaves 1, 1,
    // 1.
    QTest::newRow("runs picked") << "DBTest" << QList<int>{2, 0} << QList<int>{1, 1, 1};
    QTest::newRow("all runs") << "DBTest" << QList<int>{} << QList<int>{0, 0, 0};
    // Meter 1 is current, with 3 results, so 5 meters become 4 and 8 results become 5.
    QTest::newRow("the current meter") << "DBPosition" << QList<int>{-1} << QList<int>{3, 4, 5};
    QTest::newRow("all meters of a run") << "DBPosition" << QList<int>{} << QList<int>{3, 3, 3};
    // Rows 0 and 2 are meter 1's points 1 and 3, so 6 results remain.
    QTest::newRow("results picked") << "DBResult" << QList<int>{0, 2} << QList<int>{3, 5, 6};
    // Meter 1's 3 results go, so 5 remain.
    QTest::newRow("all results of a meter") << "DBResult" << QList<int>{} << QList<int>{3, 5, 5};
}

void TstArchive::deletesTheChosenRowsWithWhatIsStoredUnderThem()
{
    QFETCH(QString, gridName);
    QFETCH(QList<int>, picked);
    QFETCH(QList<int>, left);
    Archive f;
    QVERIFY(f.ready);
    f.seed();
    auto *grid = f.a->findChild<base::DBGrid *>(gridName);
    // Focus makes this grid the current one, so select-all and Ctrl+Delete act on it.
    QVERIFY(f.w.focus(grid));
    if (picked.isEmpty())
        f.w.main().ASelectAll->trigger();
    else if (picked == QList<int>{-1})
        grid->clearRowSelection();
    else
        Archive::pick(grid, picked);
    // Ctrl+Delete is the navigator's delete shortcut checked in the first test.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);

    // Exactly one prompt appears, the confirmation question, and no error after it.
    QCOMPARE(f.w.prompts.shown().size(), 1);
    QCOMPARE(f.w.prompts.shown().first().kind, ScriptedPrompts::Shown::Question);
    QCOMPARE(f.w.prompts.shown().first().caption, DeleteCaption);
    QCOMPARE(f.w.prompts.shown().first().text, DeleteQuestion);
    QCOMPARE(f.counts(), left);
    // The grids show what is left, nothing selected.
    QCOMPARE(f.a->DBTest->model()->rowCount(), left[0]);
    QCOMPARE(grid->selection(), base::DBGrid::Selection::None);
    // The meters grid must hold exactly the stored meters of whatever run is now current. The
    // WHERE clause rides on count()'s table argument.
    QCOMPARE(f.w.dm().ADOPosition->rowCount(),
             f.count(QStringLiteral("TPositionCH WHERE PSecIndex = %1").arg(f.w.dm().ADOMeasure->currentValue("PIndex").toLongLong())));
}

void TstArchive::answeringNoDeletesNothing()
{
    Archive f;
    QVERIFY(f.ready);
    f.seed();
    QVERIFY(f.w.focus(f.a->DBTest));
    f.w.main().ASelectAll->trigger();
    // The next question is answered no.
    f.w.prompts.answerQuestions({false});
    f.a->navigator()->DataSetDelete1->trigger();
    QCOMPARE(f.w.prompts.texts(), QStringList{DeleteQuestion});
    QCOMPARE(f.counts(), (QList<int>{3, 5, 8}));
    // A refused confirmation leaves the select-all selection in place.
    QCOMPARE(f.a->DBTest->selection(), base::DBGrid::Selection::All);
}

void TstArchive::aFailedDeleteIsShownAndDeletesNothing()
{
    Archive f;
    QVERIFY(f.ready);
    f.seed();
    // The results of the third run's first meter cannot go; the first run's could.
    QCOMPARE(fixtures::refuseWrites(f.w.dm().database(), "DELETE", "TResult", "результаты сохраняются",
                                    QStringLiteral("OLD.PSecIndex = %1").arg(f.meters[3])),
             QString());
    // Both passes include run 3. Nothing is deleted in the first pass, so the second pass sees the
    // same three rows.
    for (const QList<int> &picked : {QList<int>{0, 2}, QList<int>{}}) {
        QVERIFY(f.w.focus(f.a->DBTest));
        if (picked.isEmpty())
            f.w.main().ASelectAll->trigger();
        else
            Archive::pick(f.a->DBTest, picked);
        // Cleared in each pass, so the two prompts counted below are this pass's own.
        f.w.prompts.clear();
        QTest::keyClick(f.a->DBTest, Qt::Key_Delete, Qt::ControlModifier);
        // Two prompts: the question, then the error.
        QCOMPARE(f.w.prompts.shown().size(), 2);
        QCOMPARE(f.w.prompts.shown().last().icon, Prompts::Icon::Error);
        QVERIFY2(f.w.prompts.lastText().contains("результаты сохраняются"), qPrintable(f.w.prompts.lastText()));
        // Run 1's rows could be deleted but remain too, since all the deletes share one
        // transaction.
        QCOMPARE(f.counts(), (QList<int>{3, 5, 8}));
        QCOMPARE(f.a->DBTest->model()->rowCount(), 3);
        QCOMPARE(f.a->DBTest->selection(), base::DBGrid::Selection::None);
    }
}

void TstArchive::deletingAllKeepsARunSavedAfterTheListWasRead()
{
    Archive f;
    QVERIFY(f.ready);
    f.seed();
    // The controller saves a run while the list shows the three.
    const qlonglong saved = f.addRun("2026-12-13T10:00:00.000", "Г", "Т4");
    // The new run is written without a refresh, so the runs grid still lists only the seeded
    // three.
    f.addResult(f.addMeter(saved, 1), 1);
    QVERIFY(f.w.focus(f.a->DBTest));
    f.w.main().ASelectAll->trigger();
    QTest::keyClick(f.a->DBTest, Qt::Key_Delete, Qt::ControlModifier);
    // Only the runs the list showed are deleted. The later run, its meter and its result remain.
    QCOMPARE(f.counts(), (QList<int>{1, 1, 1}));
    // After the delete, the runs list is read again and shows the saved run.
    QCOMPARE(Archive::column(*f.w.dm().ADOMeasure, "PIndex"), QList<qlonglong>{saved});
}

// Builds the application and runs the private slots in the order they are declared.
QTEST_MAIN(TstArchive)
#include "tst_archive.moc"
