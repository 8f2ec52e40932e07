// The statements "Выбор данных" builds from what the user ticks and chooses, each run on a
// seeded archive through "Данные из архива": the tables, joins, DISTINCT and conditions, the
// values bound (dates as whole days, error bounds as numbers, a meter number holding quotes),
// what stops a query with or without a word, and a query the database refuses.
#include "tests/base/archive/QueryFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>

using fixtures::QueryArchive;
using Steps = QueryArchive::Steps;
// Registers Steps as a metatype so QTest::addColumn<Steps> and QFETCH can carry the step callbacks
// through the data table's QVariant cells.
Q_DECLARE_METATYPE(Steps)

namespace {

/// Ticks the field boxes of `fields`.
void tick(base::TFSQLShape &s, std::initializer_list<base::query::Field> fields)
{
    // Each field indexes fieldBoxes directly; ticking an already ticked box leaves it ticked, so a
    // repeated field does no harm.
    for (const auto f : fields)
        s.fieldBoxes[f]->setChecked(true);
}

} // namespace

// Each *_data slot fills the rows that QtTest feeds to the slot of the same name without the
// suffix; every row gets a fresh fixture.
class TstQueryStatements : public QObject
{
    Q_OBJECT
private slots:
    void statementsAndTheirRows_data();
    void statementsAndTheirRows();
    void refusalsAreToldOrNot_data();
    void refusalsAreToldOrNot();
    void aRefusedStatementLeavesTheDialogOpenAndNoRows();
};

// Each row holds the steps applied to the builder, the exact statement text expected, the values
// bound to its placeholders in order, and the result rows with their columns joined by "|".
void TstQueryStatements::statementsAndTheirRows_data()
{
    using namespace base::query;
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("statement"); ///< empty: nothing runs
    QTest::addColumn<QVariantList>("values"); ///< "@tipA": the key of "СО-А"
    QTest::addColumn<QStringList>("rows");

    // The three dates sit at a day's last millisecond and the next day's first, so the date-bound
    // rows below can tell exactly where a whole day ends.
    QTest::newRow("only the date") << Steps([](auto &s) { tick(s, {Date}); })
                                   << " Select  DISTINCT TMeasure.PDate  From TMeasure " << QVariantList{}
                                   << QStringList{"2026-12-10T09:00:00.000", "2026-12-11T23:59:59.999", "2026-12-12T00:00:00.000"};
    // Meter 5 repeats type and number of meter 1 and shows once.
    QTest::newRow("type and number")
        << Steps([](auto &s) { tick(s, {Tip, Number}); })
        << " Select  DISTINCT TTip.PTip ,TPositionCH.PNumber  From (TMeasure INNER JOIN TPositionCH ON TMeasure.PIndex = "
           "TPositionCH.PSecIndex),TTip  Where (TMeasure.PPointerTip = TTip.PIndex)"
        << QVariantList{} << QStringList{"СО-А|N1", "СО-А|N2", "СО-Б|Q\"1", "СО-Б|Q\"1'"};
    // No DISTINCT here, unlike the date and tariff rows; these seven values are the same seven
    // rows the refusal test counts later.
    QTest::newRow("mean error alone") << Steps([](auto &s) { tick(s, {Measure}); })
                                      << " Select TResult.PMeasure  From TResult " << QVariantList{}
                                      << QStringList{"-0.2", "-1", "0", "0.3", "0.5", "1.5", "2"};
    // SU1 is the second register's box, read from TPositionCH.PCountDevice1.
    QTest::newRow("only tariff 2") << Steps([](auto &s) { tick(s, {SU1}); })
                                   << " Select  DISTINCT TPositionCH.PCountDevice1  From TPositionCH" << QVariantList{}
                                   << QStringList{"0", "1", "2"};
    // The verdict's list index is bound as the value, so "Годен" at index 1 binds 1.
    QTest::newRow("verdict fit") << Steps([](auto &s) {
        s.CBTotalB->setChecked(true);
        s.CBTotalList->setCurrentIndex(1); // "Годен"
    }) << " Select  DISTINCT TPositionCH.PTotal  From TPositionCH Where (TPositionCh.PTotal =?)"
                                 << QVariantList{1} << QStringList{"1"};
    // "Снять выделение" after "Выделить все": the verdict condition keeps "Итог" ticked.
    QTest::newRow("deselect keeps the locked box") << Steps([](auto &s) {
        s.CBTotalB->setChecked(true);
        s.ASelect->trigger();
        s.ADeSelect->trigger();
    }) << " Select  DISTINCT TPositionCH.PTotal  From TPositionCH Where (TPositionCh.PTotal =?)"
                                                   << QVariantList{0} << QStringList{"0"};
    // A lower bound above the upper one is refused silently: no statement is kept, no result is
    // opened and nothing beyond the dialog is shown.
    QTest::newRow("error from 2 to 1 runs nothing") << Steps([](auto &s) {
        s.CBMistakeCondition->setChecked(true);
        s.RBResultFrom->setChecked(true);
        s.EFrom->setText("2");
        s.ETo->setText("1");
    }) << QString() << QVariantList{} << QStringList{};
    // The bounds are inclusive (>= and <=), so -1 and 1 are inside the range, while 1.5 and 2 fall
    // outside it.
    QTest::newRow("error from -1 to 1, both bounds in") << Steps([](auto &s) {
        s.CBMistakeCondition->setChecked(true);
        s.RBResultFrom->setChecked(true);
        s.EFrom->setText("-1");
        s.ETo->setText("1");
    }) << " Select TResult.PMeasure  From TResult  Where ((TResult.PMeasure >=?) and (TResult.PMeasure <= ?))"
                                                        << QVariantList{-1.0, 1.0}
                                                        << QStringList{"-0.2", "-1", "0", "0.3", "0.5"};
    // Typing "0,4" stores "0.4", which is bound as the number 0.4; the comparison is strict, so
    // 0.5 drops out and 0.3 stays.
    QTest::newRow("comma typed as a point") << Steps([](auto &s) {
        s.CBMistakeCondition->setChecked(true);
        s.ELess->selectAll();
        QTest::keyClicks(s.ELess, "0,4");
    }) << " Select TResult.PMeasure  From TResult  Where (TResult.PMeasure < ?)"
                                            << QVariantList{0.4} << QStringList{"-0.2", "-1", "0", "0.3"};
    // A number holding both quotes finds its own meter's results and not those of Q"1.
    QTest::newRow("number holding quotes") << Steps([](auto &s) {
        // The number with both quote kinds goes in as a bound value, not into the statement text,
        // so only the rows of the meter Q"1' come back.
        tick(s, {PositionStend, Measure});
        s.CBNumberB->setChecked(true);
        QueryArchive::choose(s.DBLCNumber, "Q\"1'");
    }) << " Select TPositionCH.PPositionStend ,TPositionCH.PNumber ,TResult.PMeasure  From (TPositionCH INNER JOIN "
          "TResult ON TPositionCH.PIndex = TResult.PSecIndex) Where (TPositionCh.PNumber = ?)"
                                           << QVariantList{"Q\"1'"} << QStringList{"2|Q\"1'|-1", "2|Q\"1'|2"};
    // Dates are whole days: "до" takes its last millisecond, "после" its first.
    QTest::newRow("date up to a day") << Steps([](auto &s) {
        // "до" 11 Dec binds that day's 23:59:59.999, so a row at exactly that instant is kept and
        // 12 Dec 00:00 is not.
        s.CheckBoxData->setChecked(true);
        s.DTBefore->setDate(QDate(2026, 12, 11));
    }) << " Select  DISTINCT TMeasure.PDate  From TMeasure  Where (TMeasure.PDate <= ?)"
                                      << QVariantList{"2026-12-11T23:59:59.999"}
                                      << QStringList{"2026-12-10T09:00:00.000", "2026-12-11T23:59:59.999"};
    // "после" binds the chosen day's first millisecond, and >= keeps a row stamped exactly at
    // midnight.
    QTest::newRow("date from a day on") << Steps([](auto &s) {
        s.CheckBoxData->setChecked(true);
        s.RBDataAfter->setChecked(true);
        s.DTAfter->setDate(QDate(2026, 12, 12));
    }) << " Select  DISTINCT TMeasure.PDate  From TMeasure  Where (TMeasure.PDate >= ?)"
                                        << QVariantList{"2026-12-12T00:00:00.000"} << QStringList{"2026-12-12T00:00:00.000"};
    // With from and to on the same day, the range runs 00:00:00.000 to 23:59:59.999 of 11 Dec;
    // ticking Test adds TTest and its join condition.
    QTest::newRow("dates of one day, with the test") << Steps([](auto &s) {
        tick(s, {Test});
        s.CheckBoxData->setChecked(true);
        s.RBDataFrom->setChecked(true);
        s.DTFrom->setDate(QDate(2026, 12, 11));
        s.DTTo->setDate(QDate(2026, 12, 11));
    }) << " Select  DISTINCT TMeasure.PDate ,TTest.PNameTable  From TMeasure ,TTest  Where ((TMeasure.PDate >= ?) and "
          "(TMeasure.PDate <= ?)) and (TMeasure.PPointerTest=TTest.PIndex)"
                                                     << QVariantList{"2026-12-11T00:00:00.000", "2026-12-11T23:59:59.999"}
                                                     << QStringList{"2026-12-11T23:59:59.999|Т2"};
    // Runs, meters and results joined; no DISTINCT, so meter 1's two points both show.
    QTest::newRow("type with the point numbers") << Steps([](auto &s) {
        // Ticking the type condition locks Tip and ID, so their columns join NumPoint in the
        // select list without being ticked here.
        tick(s, {NumPoint});
        s.CBTipIdentB->setChecked(true);
        QueryArchive::choose(s.DBLCTip, "СО-А");
    }) << " Select TTip.PTip ,TTip.PIdentificator ,TResult.PPointNumber  From (TMeasure INNER JOIN TPositionCH ON "
          "TMeasure.PIndex = TPositionCH.PSecIndex)INNER JOIN TResult ON (TPositionCH.PIndex = TResult.PSecIndex),TTip  "
          "Where (TMeasure.PPointerTip = ?) and (TMeasure.PPointerTip = TTip.PIndex)"
                                                 << QVariantList{"@tipA"}
                                                 << QStringList{"СО-А|А-1|1", "СО-А|А-1|1", "СО-А|А-1|1", "СО-А|А-1|2"};
}

// The tip key exists only once the fixture has seeded the archive, so the "@tipA" marker is
// swapped for f.tipA before anything is compared.
void TstQueryStatements::statementsAndTheirRows()
{
    QFETCH(Steps, steps);
    QFETCH(QString, statement);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, rows);
    QueryArchive f;
    QVERIFY(f.ready);
    for (QVariant &v : values)
        if (v.typeId() == QMetaType::QString && v.toString() == "@tipA")
            v = f.tipA;

    // The prompt list holding only "Выбор данных" shows that the builder opened and that no
    // message followed, whether the query ran or was refused.
    const bool ran = f.query(steps);
    QCOMPARE(f.w.prompts.texts(), QStringList{"Выбор данных"}); // the dialog, and not a word
    QCOMPARE(ran, !statement.isEmpty());
    // A refused row must leave no statement behind and the result data set closed.
    if (statement.isEmpty()) {
        QVERIFY(!f.sql->statement());
        QVERIFY(!f.w.dm().ADOSQL->isOpen());
        return;
    }
    QVERIFY(f.sql->statement());
    QCOMPARE(f.sql->statement()->text(), statement);
    QCOMPARE(f.sql->statement()->values, values);
    // The export copies with the same two parts.
    QVERIFY(statement.startsWith(f.sql->statement()->selectPart));
    // The select part must be a prefix of the full text and the rest must begin with " From ",
    // because the export puts the two back together.
    QVERIFY(f.sql->statement()->rest.startsWith(" From "));
    QCOMPARE(f.resultRows(), rows);
}

// An empty caption means the refusal is silent; otherwise the message's caption, text and icon
// kind are checked.
void TstQueryStatements::refusalsAreToldOrNot_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("caption"); ///< empty: nothing is said
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warning"); ///< a warning, else an error

    // With no field ticked the builder reports an error, not a warning.
    QTest::newRow("no field") << Steps([](auto &) {}) << "Запрос" << "Ни одно поле данных не выбранно" << false;
    QTest::newRow("no type chosen") << Steps([](auto &s) { s.CBTipIdentB->setChecked(true); })
                                    << "Выбор данных из архива" << "Необходимо выбрать тип счетчика ?" << true;
    QTest::newRow("no number chosen") << Steps([](auto &s) { s.CBNumberB->setChecked(true); })
                                      << "Выбор данных из архива" << "Необходимо выбрать номер счетчика ?" << true;
    // An emptied bound for the chosen button stops the query without any message.
    QTest::newRow("empty bound") << Steps([](auto &s) {
        s.CBMistakeCondition->setChecked(true);
        s.RBResultMore->setChecked(true);
        s.EMore->clear();
    }) << QString() << QString() << false;
    QTest::newRow("one empty bound of two") << Steps([](auto &s) {
        s.CBMistakeCondition->setChecked(true);
        s.RBResultFrom->setChecked(true);
        s.ETo->clear();
    }) << QString() << QString() << false;
    // What the filter lets through but reads as no number is not run.
    QTest::newRow("a bound that is no number") << Steps([](auto &s) {
        // "1.2.3" gets through the key filter, since it holds only digits and points, but does not
        // read as a number, so an error is shown and nothing runs.
        s.CBMistakeCondition->setChecked(true);
        s.ELess->setText("1.2.3");
    }) << "Ошибка" << "Ошибка запроса к базе данных !!!" << false;
    // The bounds are judged before the type is asked for.
    QTest::newRow("empty bound before the type") << Steps([](auto &s) {
        // The bounds are checked first, so the empty bound ends the query silently before the
        // missing type could raise its warning.
        s.CBMistakeCondition->setChecked(true);
        s.ELess->clear();
        s.CBTipIdentB->setChecked(true);
    }) << QString() << QString() << false;
}

void TstQueryStatements::refusalsAreToldOrNot()
{
    QFETCH(Steps, steps);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(bool, warning);
    QueryArchive f;
    QVERIFY(f.ready);
    QVERIFY(!f.query(steps));
    const auto &shown = f.w.prompts.shown();
    // Count one for the dialog alone, or two when a message follows it.
    QCOMPARE(shown.size(), caption.isEmpty() ? 1 : 2); // the dialog, then what it said
    if (!caption.isEmpty()) {
        QCOMPARE(shown[1].caption, caption);
        QCOMPARE(shown[1].text, text);
        QCOMPARE(shown[1].icon, warning ? Prompts::Icon::Warning : Prompts::Icon::Error);
    }
    QVERIFY(!f.sql->statement());
    QVERIFY(!f.w.dm().ADOSQL->isOpen());
}

// The first query succeeds with 7 rows, so the later row count of 0 shows that the refusal also
// emptied the grid.
void TstQueryStatements::aRefusedStatementLeavesTheDialogOpenAndNoRows()
{
    using namespace base::query;
    QueryArchive f;
    QVERIFY(f.ready);
    QVERIFY(f.query([](auto &s) { tick(s, {Number, Measure}); }));
    QCOMPARE(f.sql->DBSQL->model()->rowCount(), 7);

    // The database no longer knows the column: the statement is refused.
    f.run("ALTER TABLE TResult RENAME COLUMN PMeasure TO PMeasureGone");
    bool stayedOpen = false;
    // The handler runs when the builder opens again: it sets the verdict to "Не годен", runs the
    // query, and records whether the dialog emitted finished.
    f.w.prompts.onDialog([&](QDialog &dialog) {
        f.shape->CBTotalB->setChecked(true);
        f.shape->CBTotalList->setCurrentIndex(2);
        QSignalSpy closed(&dialog, &QDialog::finished);
        f.shape->AGenerateSQL->trigger();
        stayedOpen = closed.isEmpty();
        return false;
    });
    // Triggering the main window's ASelect reopens the builder, and that opening is what runs the
    // handler above.
    f.w.main().ASelect->trigger();
    QVERIFY(stayedOpen);
    const auto &shown = f.w.prompts.shown();
    // Three prompts: the builder from the first query, the builder opened again, then the error
    // message.
    QCOMPARE(shown.size(), 3); // the dialog twice, the message
    QCOMPARE(shown[2].caption, QString("Ошибка"));
    QCOMPARE(shown[2].text, QString("Ошибка запроса к базе данных !!!"));
    QCOMPARE(shown[2].icon, Prompts::Icon::Error);
    QVERIFY(!f.w.dm().ADOSQL->isOpen());
    QCOMPARE(f.sql->DBSQL->model()->rowCount(), 0);
    // Every choice is still there for the next try, which runs once the column is back.
    QVERIFY(f.shape->fieldBoxes[Number]->isChecked() && f.shape->fieldBoxes[Measure]->isChecked());
    // The verdict choice made inside the handler survives the refusal, along with the locked
    // ticks.
    QVERIFY(f.shape->CBTotalB->isChecked());
    QCOMPARE(f.shape->CBTotalList->currentIndex(), 2);
    f.run("ALTER TABLE TResult RENAME COLUMN PMeasureGone TO PMeasure");
    // Empty steps reuse the kept choices, so Number, Total and Measure now run with the verdict
    // bound to 2, giving the two rows that are not fit.
    QVERIFY(f.query([](auto &) {}));
    QCOMPARE(f.resultRows(), (QStringList{"N2|2|1.5", "Q\"1|2|0.3"}));
}

// QTEST_MAIN supplies main(), which runs every private slot, along with each data row of the
// data-driven ones.
QTEST_MAIN(TstQueryStatements)
#include "tst_querystatements.moc"
