// The test editor "Тесты": the rules of points and tests, the sequence numbers, copy and
// paste of points between tests, the special-test panel, entering and leaving its grids and
// fields, and deletes (tests with their points unless the archive uses them; points freely).
//
// The demo database has two tests, "Класс 1" (PIndex 1) and "Класс 2" (PIndex 2), each with
// the points 1..8 (sequence numbers 1..8 and 9..16), sensitivity 9, creep 10 and tariff 1
// number 11 run, tariff 2 number 12 not run, the counting device ending by energy.
#include "base/editors/ColumnFormats.h"
#include "base/editors/DBControls.h"
#include "base/editors/SpecialTestsPanel.h"
#include "base/editors/TFTest.h"
#include "base/grid/DBGrid.h"
#include "base/grid/DBNavigator.h"
#include "base/data/EditDataSet.h"
#include "base/data/MemoryTable.h"
#include "tests/fixtures/BaseWindow.h"
#include "tests/fixtures/RefusedWrites.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QStackedWidget>

namespace {

const QString NameMissing = QStringLiteral("Необходимо ввести имя теста!");
const QString NumberZero = QStringLiteral("Номер точки не может быть равным 0!");
const QString NumberMissing = QStringLiteral("Введите номер точки !");
const QString NumberRepeated = QStringLiteral("Повтор номера точки");
const QString TestInArchive = QStringLiteral("Данные теста используются в архиве.Тест не может быть удален.");
const QString DeleteQuestion = QStringLiteral("Удалить все выделенные записи ?");

/// The editor on a demo database, logged in, the messages of the start forgotten.
struct Editor
{
    fixtures::BaseWindow w;
    bool ready = w.startAndLogin();
    base::TFTest *t = ready ? &w.child<base::TFTest>() : nullptr;
    base::TDM *dm = ready ? &w.dm() : nullptr;

    Editor() { w.prompts.clear(); }
    base::EditDataSet &tests() const { return *dm->ADOTest; }
    base::EditDataSet &points() const { return *dm->ADOTestPoint; }

    QSqlQuery run(const QString &sql, const QVariantList &values = {}) const { return w.run(sql, values); }
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const { return w.scalar(sql, values); }
    /// One column of a query, as integers.
    QList<qlonglong> column(const QString &sql, const QVariantList &values = {}) const
    {
        QList<qlonglong> out;
        for (QSqlQuery q = run(sql, values); q.next();)
            out << q.value(0).toLongLong();
        return out;
    }
    QList<qlonglong> numbersOf(qlonglong test) const
    {
        return column(QStringLiteral("SELECT PNumPoint1 FROM TTestPoint WHERE PSecIndex = ? ORDER BY PNumPoint1"), {test});
    }
    /// An archived run of the first type and this test, as the controller writes it.
    void addRun(qlonglong test) const
    {
        run(QStringLiteral("INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) "
                           "VALUES ('2026-12-11T10:00:00.000', (SELECT MIN(PIndex) FROM TTip), ?)"),
            {test});
    }
    /// A test written past the editor, with points of these numbers (sequence numbers
    /// from 100), shown after a re-read.
    qlonglong addTest(const QString &name, const QVariantMap &fields, const QList<int> &numbers) const
    {
        QStringList names{QStringLiteral("PNameTable")};
        QVariantList values{name};
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            names << it.key();
            values << it.value();
        }
        QSqlQuery added = run(dialect::returningKey(w.dm().database(), QStringLiteral("INSERT INTO TTest (%1) VALUES (%2)")
                                          .arg(names.join(','), QStringList(names.size(), "?").join(','))),
                              values);
        const qlonglong key = dialect::insertedKey(added).toLongLong();
        int sequence = 100;
        for (int n : numbers)
            run(QStringLiteral("INSERT INTO TTestPoint (PSecIndex, PNumPoint1, PNumPoint, PPersentU, PPersentI, PKM, PLC) "
                               "VALUES (?, ?, ?, 100, 100, 1, 0)"),
                {key, n, sequence++});
        tests().refresh();
        return key;
    }
    /// Appends a point to the current test with these values and posts it.
    bool newPoint(const QVariantMap &values) const
    {
        if (!points().insert())
            return false;
        for (auto it = values.begin(); it != values.end(); ++it)
            points().setValue(it.key(), it.value());
        return points().post();
    }
    /// Picks these rows of `grid`, in this order, as the user does with Ctrl+click.
    static void pick(base::DBGrid *grid, const QList<int> &rows)
    {
        grid->clearRowSelection();
        for (int row : rows)
            grid->selectionModel()->select(grid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

QList<qlonglong> values(const base::DataSet &ds, const QString &field)
{
    QList<qlonglong> out;
    for (int row = 0; row < ds.rowCount(); ++row)
        out << ds.value(row, field).toLongLong();
    return out;
}

QList<double> reals(const base::DataSet &ds, const QString &field)
{
    QList<double> out;
    for (int row = 0; row < ds.rowCount(); ++row)
        out << ds.value(row, field).toDouble();
    return out;
}

} // namespace

class TstTestEditor : public QObject
{
    Q_OBJECT
private slots:
    void pointRules_data();
    void pointRules();
    void testRules_data();
    void testRules();
    void sequenceNumbersAfterDeletingPoints();
    void pasteNumbersFollowTheTestsHighestNumber();
    void copyTakesThePickedPointsAllOrNone();
    void pasteStopsAtARefusedPoint();
    void deletingAllTestsKeepsThoseInTheArchive();
    void specialTestsOpenWithTheirBox();
    void numberFieldsKeepToTheirRange();
    void textThatIsNoNumberIsKeptAndNamed();
    void enteringAndLeavingGridsAndFields();
    void pointsGridShowsCodesAsTheirTexts();
};

// ---- point rules ------------------------------------------------------------------------

void TstTestEditor::pointRules_data()
{
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QVariant>("percentU");
    QTest::addColumn<QVariant>("percentI");
    QTest::addColumn<QVariant>("km");
    QTest::addColumn<QVariant>("lc");
    QTest::addColumn<bool>("creepRun");
    QTest::addColumn<QString>("refusal"); ///< empty: written
    QTest::addColumn<QVariantList>("kept"); ///< %U, %I, KM, LC as written or left pending

    const QVariant none;
    QTest::newRow("number 0") << QVariant(0) << QVariant(100) << QVariant(5.0) << QVariant(1.0) << QVariant(0) << true
                              << NumberZero << QVariantList{100, 5.0, 1.0, 0};
    QTest::newRow("no number") << none << QVariant(100) << QVariant(5.0) << QVariant(1.0) << QVariant(0) << true
                               << NumberMissing << QVariantList{100, 5.0, 1.0, 0};
    QTest::newRow("another point's number") << QVariant(3) << QVariant(100) << QVariant(5.0) << QVariant(1.0) << QVariant(0)
                                            << true << NumberRepeated << QVariantList{100, 5.0, 1.0, 0};
    QTest::newRow("creep's number, creep run") << QVariant(10) << QVariant(100) << QVariant(5.0) << QVariant(1.0)
                                               << QVariant(0) << true << NumberRepeated << QVariantList{100, 5.0, 1.0, 0};
    QTest::newRow("creep's number, creep not run") << QVariant(10) << QVariant(100) << QVariant(5.0) << QVariant(1.0)
                                                   << QVariant(0) << false << QString() << QVariantList{100, 5.0, 1.0, 0};
    QTest::newRow("tariff 2's number, not run") << QVariant(12) << QVariant(100) << QVariant(5.0) << QVariant(1.0)
                                                << QVariant(0) << true << QString() << QVariantList{100, 5.0, 1.0, 0};
    QTest::newRow("%U 150, cut before the refusal") << QVariant(0) << QVariant(150) << QVariant(5.0) << QVariant(1.0)
                                                    << QVariant(0) << true << NumberZero << QVariantList{120, 5.0, 1.0, 0};
    QTest::newRow("%U 150") << QVariant(20) << QVariant(150) << QVariant(5.0) << QVariant(1.0) << QVariant(0) << true
                            << QString() << QVariantList{120, 5.0, 1.0, 0};
    QTest::newRow("%I 2000") << QVariant(20) << QVariant(100) << QVariant(2000.0) << QVariant(1.0) << QVariant(0) << true
                             << QString() << QVariantList{100, 1500.0, 1.0, 0};
    QTest::newRow("KM 0 C") << QVariant(20) << QVariant(100) << QVariant(5.0) << QVariant(0.0) << QVariant(2) << true
                            << QString() << QVariantList{100, 5.0, 1.0, 0};
    QTest::newRow("KM none") << QVariant(20) << QVariant(100) << QVariant(5.0) << none << none << true << QString()
                             << QVariantList{100, 5.0, 1.0, 0};
    QTest::newRow("KM 0.5 *") << QVariant(20) << QVariant(100) << QVariant(5.0) << QVariant(0.5) << QVariant(0) << true
                              << QString() << QVariantList{100, 5.0, 0.5, 1};
    QTest::newRow("KM -1 L") << QVariant(20) << QVariant(100) << QVariant(5.0) << QVariant(-1.0) << QVariant(1) << true
                             << QString() << QVariantList{100, 5.0, -1.0, 0};
    QTest::newRow("KM 0.5 C") << QVariant(20) << QVariant(100) << QVariant(5.0) << QVariant(0.5) << QVariant(2) << true
                              << QString() << QVariantList{100, 5.0, 0.5, 2};
}

void TstTestEditor::pointRules()
{
    QFETCH(QVariant, number);
    QFETCH(QVariant, percentU);
    QFETCH(QVariant, percentI);
    QFETCH(QVariant, km);
    QFETCH(QVariant, lc);
    QFETCH(bool, creepRun);
    QFETCH(QString, refusal);
    QFETCH(QVariantList, kept);
    Editor e;
    QVERIFY(e.ready);
    if (!creepRun) {
        QVERIFY(e.tests().setValue("PSamochodCB", false));
        QVERIFY(e.tests().post());
    }
    const int pointsBefore = e.scalar("SELECT COUNT(*) FROM TTestPoint").toInt();

    const bool written = e.newPoint({{"PNumPoint1", number}, {"PPersentU", percentU}, {"PPersentI", percentI},
                                     {"PKM", km}, {"PLC", lc}});
    base::EditDataSet &p = e.points();
    QCOMPARE(written, refusal.isEmpty());
    QCOMPARE((QVariantList{p.currentValue("PPersentU").toInt(), p.currentValue("PPersentI").toDouble(),
                           p.currentValue("PKM").toDouble(), p.currentValue("PLC").toInt()}),
             kept);
    if (!written) {
        QCOMPARE(e.w.prompts.texts(), QStringList{refusal});
        QCOMPARE(e.w.prompts.shown().first().caption, QString("База данных TK710"));
        QCOMPARE(p.state(), base::DataSet::State::Insert); // still there to be put right
        QCOMPARE(e.scalar("SELECT COUNT(*) FROM TTestPoint").toInt(), pointsBefore);
        return;
    }
    QVERIFY(e.w.prompts.shown().isEmpty());
    // As the database has it, with the next sequence number over all tests.
    QSqlQuery q = e.run("SELECT PPersentU, PPersentI, PKM, PLC, PNumPoint FROM TTestPoint WHERE PIndex = ?",
                        {p.currentValue("PIndex")});
    QVERIFY(q.next());
    QCOMPARE((QVariantList{q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toInt()}), kept);
    QCOMPARE(q.value(4).toInt(), 17);
}

// ---- test rules ---------------------------------------------------------------------------

void TstTestEditor::testRules_data()
{
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<QString>("refusal"); ///< empty: written

    QTest::newRow("no name") << QVariantMap{{"PNameTable", ""}} << NameMissing;
    QTest::newRow("no name comes first") << QVariantMap{{"PNameTable", QVariant()}, {"PSensitivityN", 0}} << NameMissing;
    QTest::newRow("tariff 1 run as number 0") << QVariantMap{{"PCountDeviceN", 0}} << NumberZero;
    QTest::newRow("tariff 2 run without a number") << QVariantMap{{"PCountDeviceCB1", true}, {"PCountDeviceN1", QVariant()}}
                                                   << NumberZero;
    QTest::newRow("tariff 2 number 0, not run") << QVariantMap{{"PCountDeviceN1", 0}} << QString();
    QTest::newRow("sensitivity as creep") << QVariantMap{{"PSensitivityN", 10}} << NumberRepeated;
    QTest::newRow("tariff 2 as tariff 1, both run") << QVariantMap{{"PCountDeviceCB1", true}, {"PCountDeviceN1", 11}}
                                                    << NumberRepeated;
    QTest::newRow("tariff 2 as tariff 1, 2 not run") << QVariantMap{{"PCountDeviceN1", 11}} << QString();
    QTest::newRow("sensitivity as a point") << QVariantMap{{"PSensitivityN", 3}} << NumberRepeated;
    QTest::newRow("creep as a point, creep not run") << QVariantMap{{"PSamochodCB", false}, {"PSamochodN", 3}}
                                                     << QString();
}

void TstTestEditor::testRules()
{
    QFETCH(QVariantMap, changes);
    QFETCH(QString, refusal);
    Editor e;
    QVERIFY(e.ready);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        QVERIFY(e.tests().setValue(it.key(), it.value()));
    const bool written = e.tests().post();
    QCOMPARE(written, refusal.isEmpty());
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const QVariant stored = e.scalar(QStringLiteral("SELECT %1 FROM TTest WHERE PIndex = 1").arg(it.key()));
        const bool same = stored.isNull() || it.value().isNull()
                              ? stored.isNull() == it.value().isNull()
                              : it.value().typeId() == QMetaType::QString ? stored.toString() == it.value().toString()
                                                                          : stored.toDouble() == it.value().toDouble();
        QCOMPARE(same, written); // written all or nothing
    }
    if (written) {
        QVERIFY(e.w.prompts.shown().isEmpty());
        return;
    }
    QCOMPARE(e.w.prompts.texts(), QStringList{refusal});
    QCOMPARE(e.tests().state(), base::DataSet::State::Edit);
}

// ---- sequence numbers ----------------------------------------------------------------------

void TstTestEditor::sequenceNumbersAfterDeletingPoints()
{
    Editor e;
    QVERIFY(e.ready);
    // A run of test 1: the test's key is also that of its first point, which stays free
    // to delete, since the archive refers to tests and never to points.
    e.addRun(1);
    QCOMPARE(e.points().value(0, "PIndex").toInt(), 1);
    QVERIFY(e.w.focus(e.t->DBTestPoint));
    Editor::pick(e.t->DBTestPoint, {5, 0}); // points 6 and 1
    e.t->navigator()->DataSetDelete1->trigger();
    QCOMPARE(e.w.prompts.texts(), QStringList{DeleteQuestion});
    QCOMPARE(e.w.prompts.shown().first().caption, QString("Удаление данных"));
    QCOMPARE(e.numbersOf(1), (QList<qlonglong>{2, 3, 4, 5, 7, 8}));
    QCOMPARE(e.column("SELECT PNumPoint FROM TTestPoint WHERE PSecIndex = 1 ORDER BY PNumPoint1"),
             (QList<qlonglong>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(values(e.points(), "PNumPoint"), (QList<qlonglong>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(e.column("SELECT PNumPoint FROM TTestPoint WHERE PSecIndex = 2 ORDER BY PNumPoint1"),
             (QList<qlonglong>{9, 10, 11, 12, 13, 14, 15, 16}));
    QCOMPARE(e.t->DBTestPoint->selection(), base::DBGrid::Selection::None);

    // The current point alone, when no row is picked; answering No keeps it.
    e.w.prompts.answerQuestions({false});
    e.t->DataSetDelete1Execute();
    QCOMPARE(e.points().rowCount(), 6);
    e.t->DataSetDelete1Execute();
    QCOMPARE(e.points().rowCount(), 5);
    QCOMPARE(values(e.points(), "PNumPoint"), (QList<qlonglong>{1, 2, 3, 4, 5}));
    // A new point takes the next number over the whole table.
    QVERIFY(e.newPoint({{"PNumPoint1", 30}, {"PPersentU", 100}, {"PPersentI", 50.0}}));
    QCOMPARE(e.points().currentValue("PNumPoint").toInt(), 17);
}

// ---- copy and paste ------------------------------------------------------------------------

void TstTestEditor::pasteNumbersFollowTheTestsHighestNumber()
{
    Editor e;
    QVERIFY(e.ready);
    // Copied from test 1: the points 7, 1 and 5, in that order.
    QVERIFY(e.w.focus(e.t->DBTestPoint));
    Editor::pick(e.t->DBTestPoint, {6, 0, 4});
    QTest::keyClick(e.t->DBTestPoint, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(e.dm->RxCopy->rowCount(), 3);
    QVERIFY(e.t->APaste->isEnabled());

    // Into a test whose points go up to 7 and whose sensitivity, run, is 10.
    const qlonglong target = e.addTest("Вставка", {{"PSensitivityCB", true}, {"PSensitivityN", 10}}, {2, 7, 5});
    QVERIFY(e.tests().locate("PIndex", target));
    QVERIFY(e.w.focus(e.t->DBTestPoint));
    QTest::keyClick(e.t->DBTestPoint, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(e.w.prompts.shown().isEmpty());
    QCOMPARE(e.numbersOf(target), (QList<qlonglong>{2, 5, 7, 11, 12, 13}));
    QSqlQuery q = e.run("SELECT PPersentI, PKM, PLC, PTimeS, PMeasureMax, PCountMeasure, PInverseTok, PStopPoint, PNumPoint "
                        "FROM TTestPoint WHERE PSecIndex = ? AND PNumPoint1 > 10 ORDER BY PNumPoint1",
                        {target});
    QList<QVariantList> pasted;
    while (q.next())
        pasted << QVariantList{q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toInt(), q.value(3).toInt(),
                               q.value(4).toDouble(), q.value(5).toInt(), q.value(6).toBool(), q.value(7).isNull(), q.value(8).toInt()};
    // What the points measure, in the order copied; no stop setting (NULL); new sequence numbers.
    QCOMPARE(pasted, (QList<QVariantList>{{10.0, 0.8, 2, 30, 1.5, 3, false, true, 103},
                                          {5.0, 1.0, 0, 0, 1.5, 3, false, true, 104},
                                          {10.0, 0.5, 1, 30, 1.5, 3, false, true, 105}}));

    // The buffer stays: into test 2, whose tariff 2 (not run) has the highest number, 12.
    QCOMPARE(e.dm->RxCopy->rowCount(), 3);
    QVERIFY(e.tests().locate("PIndex", 2));
    e.t->APaste->trigger();
    QCOMPARE(e.numbersOf(2), (QList<qlonglong>{1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15}));
}

void TstTestEditor::copyTakesThePickedPointsAllOrNone()
{
    Editor e;
    QVERIFY(e.ready);
    // Outside the points grid neither copies nor pastes.
    QVERIFY(e.w.focus(e.t->DBTest));
    e.t->AcopyExecute();
    QVERIFY(e.dm->RxCopy->isEmpty());
    QVERIFY(!e.t->Acopy->isEnabled());

    QVERIFY(e.w.focus(e.t->DBTestPoint));
    QVERIFY(e.t->Acopy->isEnabled());
    QVERIFY(!e.t->APaste->isEnabled());
    e.w.main().ASelectAll->trigger();
    e.t->Acopy->trigger();
    QCOMPARE(reals(*e.dm->RxCopy, "PPersentI"), reals(e.points(), "PPersentI"));
    QVERIFY(e.t->APaste->isEnabled());
    QCOMPARE(e.dm->RxCopy->fieldNames().size(), 10); // what a point measures, no numbers
    QVERIFY(!e.dm->RxCopy->fieldNames().contains("PNumPoint1"));

    // Nothing picked: the buffer is emptied and there is nothing to paste.
    e.t->DBTestPoint->clearRowSelection();
    e.t->Acopy->trigger();
    QVERIFY(e.dm->RxCopy->isEmpty());
    QVERIFY(!e.t->APaste->isEnabled());
    e.t->APasteExecute();
    QCOMPARE(e.points().rowCount(), 8);
}

void TstTestEditor::pasteStopsAtARefusedPoint()
{
    Editor e;
    QVERIFY(e.ready);
    QVERIFY(e.w.focus(e.t->DBTestPoint));
    Editor::pick(e.t->DBTestPoint, {0, 1, 2});
    e.t->Acopy->trigger();
    // Test 2 pastes from 13 on; another program has meanwhile given one of its points 14.
    QVERIFY(e.tests().locate("PIndex", 2));
    e.run("INSERT INTO TTestPoint (PSecIndex, PNumPoint1, PNumPoint) VALUES (2, 14, 50)");
    e.t->APaste->trigger();
    QCOMPARE(e.w.prompts.texts(), QStringList{NumberRepeated});
    QCOMPARE(e.numbersOf(2), (QList<qlonglong>{1, 2, 3, 4, 5, 6, 7, 8, 13, 14}));
    // The refused point is there to be put right or dropped; the one after it never came.
    QCOMPARE(e.points().state(), base::DataSet::State::Insert);
    QCOMPARE(e.points().currentValue("PNumPoint1").toInt(), 14);
    e.points().cancel();
    QCOMPARE(values(e.points(), "PNumPoint1"), (QList<qlonglong>{1, 2, 3, 4, 5, 6, 7, 8, 13}));
    QCOMPARE(e.dm->RxCopy->rowCount(), 3);
}

// ---- deleting tests ------------------------------------------------------------------------

void TstTestEditor::deletingAllTestsKeepsThoseInTheArchive()
{
    Editor e;
    QVERIFY(e.ready);
    const qlonglong third = e.addTest("Третий", {}, {1, 2});
    e.addRun(1);
    e.addRun(1);
    e.addRun(third);
    QVERIFY(e.w.focus(e.t->DBTest));
    e.w.main().ASelectAll->trigger();
    e.w.prompts.answerQuestions({false});
    e.t->DataSetDelete1Execute();
    QCOMPARE(e.scalar("SELECT COUNT(*) FROM TTest").toInt(), 3);

    e.w.main().ASelectAll->trigger();
    QTest::keyClick(e.t->DBTest, Qt::Key_Delete, Qt::ControlModifier);
    // Each test of the archive told once; the other one gone with its points.
    QCOMPARE(e.w.prompts.texts(), (QStringList{DeleteQuestion, DeleteQuestion, TestInArchive, TestInArchive}));
    QCOMPARE(e.column("SELECT PIndex FROM TTest ORDER BY PIndex"), (QList<qlonglong>{1, third}));
    QCOMPARE(e.scalar("SELECT COUNT(*) FROM TTestPoint WHERE PSecIndex = 2").toInt(), 0);
    QCOMPARE(e.numbersOf(1).size(), 8);
    QCOMPARE(e.numbersOf(third), (QList<qlonglong>{1, 2}));
    QCOMPARE(values(e.tests(), "PIndex"), (QList<qlonglong>{1, third}));
    QCOMPARE(e.t->DBTest->selection(), base::DBGrid::Selection::None);

    // A test no run uses, alone and current, with a point still being typed.
    e.run("DELETE FROM TMeasure WHERE PPointerTest = ?", {third});
    QVERIFY(e.tests().locate("PIndex", third));
    QVERIFY(e.points().insert());
    e.points().setValue("PNumPoint1", 5);
    e.t->DBTest->clearRowSelection();
    e.w.prompts.clear();
    e.t->DataSetDelete1Execute();
    QCOMPARE(e.w.prompts.texts(), QStringList{DeleteQuestion});
    QCOMPARE(e.column("SELECT PIndex FROM TTest"), QList<qlonglong>{1});
    QCOMPARE(e.scalar("SELECT COUNT(*) FROM TTestPoint WHERE PSecIndex = ?", {third}).toInt(), 0);

    // A test the database refuses to delete keeps its points too.
    e.run("DELETE FROM TMeasure");
    QCOMPARE(fixtures::refuseWrites(e.w.dm().database(), "DELETE", "TTest", "tests are kept"), QString());
    e.w.prompts.clear();
    e.t->DataSetDelete1Execute();
    QCOMPARE(e.w.prompts.shown().size(), 2);
    QVERIFY2(e.w.prompts.texts().last().contains("tests are kept"), qPrintable(e.w.prompts.texts().join(" / ")));
    QCOMPARE(e.numbersOf(1), (QList<qlonglong>{1, 2, 3, 4, 5, 6, 7, 8}));
    QCOMPARE(values(e.points(), "PNumPoint1"), (QList<qlonglong>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// ---- the special tests ---------------------------------------------------------------------

void TstTestEditor::specialTestsOpenWithTheirBox()
{
    Editor e;
    QVERIFY(e.ready);
    base::SpecialTestsPanel &p = *e.t->PSpecial;
    const auto field = [&](const char *name) { return p.findChild<base::DBNumberEdit *>(name); };
    const auto shown = [&](const char *name) { return field(name)->isVisibleTo(&p); };
    QVERIFY(p.Sensitivity.fields->isEnabled() && p.Samochod.fields->isEnabled() && p.CountDevice.fields->isEnabled());
    QVERIFY(!p.CountDevice1.fields->isEnabled());
    QVERIFY(!field("PCountDeviceN1")->isEnabled() && !p.CountDevice1.energy->isEnabled());
    QVERIFY(p.CountDevice1.ticked->isEnabled());
    QVERIFY(field("PSamochodI")->isReadOnly());
    // Both counting devices end by energy: the energy row in the time row's place.
    QVERIFY(shown("PCountEnergy") && !shown("PCountDeviceT") && !shown("PCountDeviceTSec"));
    QVERIFY(shown("PCountEnergy1") && !shown("PCountDeviceT1"));
    const QString energyText = field("PCountEnergy")->text();
    const QString minutesText = field("PCountDeviceT")->text();
    QCOMPARE(energyText, QLocale().toString(0.1));

    p.CountDevice1.ticked->click();
    QVERIFY(p.CountDevice1.fields->isEnabled());
    QCOMPARE(e.tests().state(), base::DataSet::State::Edit);
    QCOMPARE(e.tests().currentValue("PCountDeviceCB1").toBool(), true);
    p.CountDevice.energy->click();
    QVERIFY(!shown("PCountEnergy") && shown("PCountDeviceT") && shown("PCountDeviceTSec"));
    // Both rows keep their values.
    QCOMPARE(field("PCountDeviceT")->text(), minutesText);
    QCOMPARE(field("PCountEnergy")->text(), energyText);
    QCOMPARE(e.tests().currentValue("PCountEnergy").toDouble(), 0.1);
    QCOMPARE(e.tests().currentValue("PEnergyCB").toBool(), false);

    // Cancelled, the test shows as stored again; another test shows its own.
    e.tests().cancel();
    QVERIFY(!p.CountDevice1.fields->isEnabled());
    QVERIFY(shown("PCountEnergy"));
    e.run("UPDATE TTest SET PSensitivityCB = 0, PEnergyCB = 0 WHERE PIndex = 2");
    e.tests().refresh();
    QVERIFY(e.tests().locate("PIndex", 2));
    QVERIFY(!p.Sensitivity.fields->isEnabled());
    QVERIFY(shown("PCountDeviceT") && !shown("PCountEnergy"));
    QVERIFY(e.tests().locate("PIndex", 1));
    QVERIFY(p.Sensitivity.fields->isEnabled());
    QVERIFY(shown("PCountEnergy"));
}

void TstTestEditor::numberFieldsKeepToTheirRange()
{
    Editor e;
    QVERIFY(e.ready);
    base::SpecialTestsPanel &p = *e.t->PSpecial;
    struct Range
    {
        const char *part;
        double min, max;
        int decimals;
    };
    for (const QString tail : {"", "1"})
        for (const QString group : {"PSensitivity", "PSamochod", "PCountDevice"}) {
            if (!tail.isEmpty() && group != "PCountDevice")
                continue;
            for (const Range &r : {Range{"T", 0, 300, 0}, Range{"TSec", 0, 60, 0}, Range{"U", 0, 120, 0},
                                   Range{"I", 0, 1500, 3}, Range{"N", 0, 120, 0}}) {
                const QString name = group + r.part + tail;
                auto *f = p.findChild<base::DBNumberEdit *>(name);
                QVERIFY2(f, qPrintable(name));
                QCOMPARE(f->field(), name);
                QCOMPARE(f->minimum(), r.min);
                QCOMPARE(f->maximum(), r.max);
                QCOMPARE(f->decimals(), r.decimals);
            }
            if (group == "PCountDevice") {
                auto *energy = p.findChild<base::DBNumberEdit *>("PCountEnergy" + tail);
                QVERIFY(energy);
                QCOMPARE(energy->minimum(), 0.0002);
                QCOMPARE(energy->maximum(), 300.0);
                QCOMPARE(energy->decimals(), 4);
            }
        }

    const QString point = QLocale().decimalPoint();
    auto *u = p.findChild<base::DBNumberEdit *>("PSensitivityU");
    QVERIFY(e.w.focus(u));
    u->selectAll();
    QTest::keyClicks(u, "130"); // the 0 would go beyond 120
    QCOMPARE(u->text(), QString("13"));
    QCOMPARE(e.tests().currentValue("PSensitivityU").toInt(), 13);
    QTest::keyClick(u, Qt::Key_Up);
    QCOMPARE(e.tests().currentValue("PSensitivityU").toInt(), 14);

    auto *i = p.findChild<base::DBNumberEdit *>("PSensitivityI");
    QVERIFY(e.w.focus(i));
    i->selectAll();
    QTest::keyClicks(i, "0" + point + "1234"); // a fourth place is refused
    QCOMPARE(i->text(), "0" + point + "123");
    QCOMPARE(e.tests().currentValue("PSensitivityI").toDouble(), 0.123);
    i->selectAll();
    QTest::keyClick(i, Qt::Key_Backspace); // empty is no value
    QVERIFY(e.tests().currentValue("PSensitivityI").isNull());

    // An energy short of its minimum is not taken; leaving shows the stored one again.
    auto *energy = p.findChild<base::DBNumberEdit *>("PCountEnergy");
    QVERIFY(e.w.focus(energy));
    energy->selectAll();
    QTest::keyClicks(energy, "0" + point + "0001");
    QCOMPARE(e.tests().currentValue("PCountEnergy").toDouble(), 0.1);
    QVERIFY(e.w.focus(u));
    QCOMPARE(energy->text(), QLocale().toString(0.1));
}

void TstTestEditor::textThatIsNoNumberIsKeptAndNamed()
{
    Editor e;
    QVERIFY(e.ready);
    auto *p = e.t->PSpecial;
    // A comma and a point are both the decimal sign, whatever the regional settings.
    auto *i = p->findChild<base::DBNumberEdit *>("PSensitivityI");
    for (const QString typed : {"0,5", "0.25"}) {
        QVERIFY(e.w.focus(i));
        i->selectAll();
        QTest::keyClicks(i, typed);
        QCOMPARE(e.tests().currentValue("PSensitivityI").toDouble(), typed == "0,5" ? 0.5 : 0.25);
    }

    // Letters are neither dropped key by key ("1e3x" is not 13) nor stored: the field keeps
    // what was typed and the post names it, the row staying in edit.
    auto *u = p->findChild<base::DBNumberEdit *>("PSensitivityU");
    QVERIFY(e.w.focus(u));
    u->selectAll();
    QTest::keyClicks(u, "1e3x");
    QVERIFY(e.w.focus(i));
    QCOMPARE(u->text(), QString("1e3x"));
    QVERIFY(!e.tests().post());
    QCOMPARE(e.w.prompts.lastText(), QString("«1e3x» не является числом. Исправьте поле «%1».").arg(u->accessibleName()));
    QCOMPARE(e.tests().state(), base::DataSet::State::Edit);
    // A click on another test is refused the same way; the highlight stays on the row the
    // fields show.
    base::DBGrid *testsGrid = e.t->DBTest;
    const int stayed = e.tests().currentRow();
    const int other = stayed == 0 ? 1 : 0;
    QTest::mouseClick(testsGrid->viewport(), Qt::LeftButton, {},
                      testsGrid->visualRect(testsGrid->model()->index(other, testsGrid->horizontalHeader()->logicalIndex(0))).center());
    QCOMPARE(e.tests().currentRow(), stayed);
    QVERIFY(testsGrid->selectionModel()->isRowSelected(stayed, {}));
    QVERIFY(!testsGrid->selectionModel()->isRowSelected(other, {}));
    QVERIFY(e.w.focus(u));
    u->selectAll();
    QTest::keyClicks(u, "13");
    QVERIFY(e.tests().post());
    QCOMPARE(e.tests().currentValue("PSensitivityU").toInt(), 13);

    // The same in a grid cell: a new point's %I typed "5x" is not stored as NULL.
    base::DBGrid *grid = e.t->DBTestPoint;
    QVERIFY(e.w.focus(grid));
    QVERIFY(e.points().insert());
    const QModelIndex cell = grid->model()->index(e.points().currentRow(), e.points().fieldIndex("PPersentI"));
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "5x");
    e.w.main().commitCellEditor(); // as Enter, F5 or closing the window does
    QCOMPARE(cell.data().toString(), QString("5x"));
    QCOMPARE(e.points().state(), base::DataSet::State::Insert);
    const int pointsBefore = e.scalar("SELECT COUNT(*) FROM TTestPoint").toInt();
    QVERIFY(!e.points().post());
    QCOMPARE(e.w.prompts.lastText(), QString("«5x» не является числом. Исправьте поле «%1».").arg(e.points().title("PPersentI")));
    QCOMPARE(e.scalar("SELECT COUNT(*) FROM TTestPoint").toInt(), pointsBefore);
    e.points().cancel();
}

// ---- the window ----------------------------------------------------------------------------

void TstTestEditor::enteringAndLeavingGridsAndFields()
{
    Editor e;
    QVERIFY(e.ready);
    base::TFExpert &m = e.w.main();
    auto *u = e.t->PSpecial->findChild<base::DBNumberEdit *>("PSensitivityU");

    QVERIFY(e.w.focus(e.t->DBTestPoint));
    QCOMPARE(m.CurrentGrid(), e.t->DBTestPoint);
    QCOMPARE(e.t->navigator()->dataSet(), e.dm->ADOTestPoint);
    QVERIFY(e.t->Acopy->isEnabled());
    // A changed point is written when the grid is left for a field of the test.
    QVERIFY(e.points().setValue(2, "PTimeS", 45));
    QVERIFY(e.w.focus(u));
    QCOMPARE(e.points().state(), base::DataSet::State::Browse);
    QCOMPARE(e.scalar("SELECT PTimeS FROM TTestPoint WHERE PSecIndex = 1 AND PNumPoint1 = 3").toInt(), 45);
    QVERIFY(!m.CurrentGrid());
    QVERIFY(!m.TBActionsTable->menuAction()->isEnabled());
    QCOMPARE(e.t->navigator()->dataSet(), e.dm->ADOTest);
    QVERIFY(!e.t->Acopy->isEnabled());

    QVERIFY(e.w.focus(e.t->DBTest));
    QCOMPARE(m.CurrentGrid(), e.t->DBTest);
    QVERIFY(!e.t->Acopy->isEnabled());
    QVERIFY(e.w.focus(u));
    QVERIFY(!m.CurrentGrid());

    // A new point waits until it is complete: leaving the grid leaves it as it is.
    QVERIFY(e.w.focus(e.t->DBTestPoint));
    e.t->navigator()->DataSetInsert1->trigger();
    QCOMPARE(e.points().state(), base::DataSet::State::Insert);
    QVERIFY(e.w.focus(e.t->DBTest));
    QCOMPARE(e.points().state(), base::DataSet::State::Insert);
    QVERIFY(e.w.prompts.shown().isEmpty());

    // A title click sorts the tests, a second one the other way.
    e.points().cancel();
    e.addTest("Альфа", {}, {});
    QHeaderView *titles = e.t->DBTest->horizontalHeader();
    emit titles->sectionClicked(e.tests().fieldIndex("PNameTable"));
    QCOMPARE(e.tests().sort(), QString("PNameTable ASC"));
    QCOMPARE(e.tests().value(0, "PNameTable").toString(), QString("Альфа"));
    emit titles->sectionClicked(e.tests().fieldIndex("PNameTable"));
    QCOMPARE(e.tests().value(2, "PNameTable").toString(), QString("Альфа"));

    // A cell takes no more than its column holds: a test name 20 characters, its
    // description 50.
    for (const auto &[field, width] : {std::pair{"PNameTable", 20}, std::pair{"PDescription", 50}}) {
        const QModelIndex cell = e.t->DBTest->model()->index(0, e.tests().fieldIndex(field));
        e.t->DBTest->setCurrentIndex(cell);
        e.t->DBTest->edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->maxLength(), width);
        QTest::keyClick(editor, Qt::Key_Escape);
    }
}

void TstTestEditor::pointsGridShowsCodesAsTheirTexts()
{
    Editor e;
    QVERIFY(e.ready);
    base::DBGrid *grid = e.t->DBTestPoint;
    QStringList titles;
    for (int visual = 0; visual < grid->horizontalHeader()->count(); ++visual) {
        const int logical = grid->horizontalHeader()->logicalIndex(visual);
        if (!grid->isColumnHidden(logical))
            titles << grid->model()->headerData(logical, Qt::Horizontal).toString();
    }
    QCOMPARE(titles, (QStringList{"№ Точки", "%U", "%I", "Инв тока", "KM", "LC", "Время, мин", "Время, сек", "% max",
                                  "% min", "Кол-во изм", "Параметры"}));
    const auto shown = [&](int row, const char *field) {
        const int column = e.points().fieldIndex(field);
        const QModelIndex index = grid->model()->index(row, column);
        auto *format = qobject_cast<base::ColumnFormat *>(grid->itemDelegateForColumn(column));
        return format ? format->text(index.data(Qt::EditRole)) : index.data().toString();
    };
    QCOMPARE(shown(0, "PLC"), QString("*"));
    QCOMPARE(shown(4, "PLC"), QString("L"));
    QCOMPARE(shown(6, "PLC"), QString("C"));
    QCOMPARE(shown(0, "PStopPoint"), QString("Без останова"));
    // A screen reader hears the same words, not the codes under them.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(table && table->tableInterface());
    QStringList heard;
    for (int c = 0; c < table->tableInterface()->columnCount(); ++c)
        if (QAccessibleInterface *cell = table->tableInterface()->cellAt(0, c))
            heard << cell->text(QAccessible::Name);
    QVERIFY2(heard.contains("Без останова") && heard.contains("*"), qPrintable(heard.join(" | ")));
    QCOMPARE(shown(0, "PPersentI"), QLocale().toString(5.0, 'f', 1));
    QVERIFY(e.points().setValue(0, "PPersentI", 0.25)); // ties to even
    QCOMPARE(shown(0, "PPersentI"), QLocale().toString(0.2, 'f', 1));
    e.points().cancel();
    QVERIFY(grid->model()->index(0, e.points().fieldIndex("PInverseTok")).data(Qt::CheckStateRole).isValid());

    // A list cell is chosen from its texts.
    QVERIFY(e.w.focus(grid));
    const QModelIndex stop = grid->model()->index(1, e.points().fieldIndex("PStopPoint"));
    grid->setCurrentIndex(stop);
    grid->edit(stop);
    auto *choice = grid->findChild<QComboBox *>();
    QVERIFY(choice);
    QCOMPARE(choice->count(), 3);
    QCOMPARE(choice->itemText(2), QString("Останов с выкл"));
    choice->setCurrentIndex(2);
    emit choice->activated(2);
    QCOMPARE(e.points().value(1, "PStopPoint").toInt(), 2);
    QVERIFY(e.points().post());
    QCOMPARE(e.scalar("SELECT PStopPoint FROM TTestPoint WHERE PSecIndex = 1 AND PNumPoint1 = 2").toInt(), 2);
}

QTEST_MAIN(TstTestEditor)
#include "tst_testeditor.moc"
