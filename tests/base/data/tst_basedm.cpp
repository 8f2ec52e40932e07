// The database program's data module: the editing model of the reference tables (pending
// rows, refused and failed posts, read-back keys, sorting in SQL), the archive read in
// batches with its details by key, the archive look-ups, refresh after another program
// wrote, and numbers in the regional format.
#include "base/data/EditDataSet.h"
#include "base/data/MemoryTable.h"
#include "base/data/ReadDataSet.h"
#include "base/data/TDM.h"
#include "common/Database.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RefusedWrites.h"
#include "tests/fixtures/ScriptedPrompts.h"
#include "tests/fixtures/TestServer.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

/// A demo database with the data module open on it, and a second connection that plays
/// the controller writing meanwhile.
struct DmFixture
{
    // Members initialise in declaration order, so the work directory exists before either
    // connection opens. The data module is built after the connections and the prompts.
    fixtures::WorkDir dir{true, true};
    // `connection` reads `made` and `other` then increments it, so both names share one number.
    // The first fixture gets "base0" and "controller0", and the next one gets "base1" and
    // "controller1". Fixtures alive in the same process therefore never share a connection name.
    QString connection = QStringLiteral("base%1").arg(made);
    QString other = QStringLiteral("controller%1").arg(made++);
    // True only when both `openArchive` calls return a false value. `&&` short-circuits, so the
    // controller's connection is not opened at all when the first one fails.
    bool opened = !fixtures::openArchive(dir, connection) && !fixtures::openArchive(dir, other);
    ScriptedPrompts prompts;
    // Built even when `opened` is false. `ready()` is what tells whether the rest of the test may
    // go on.
    std::unique_ptr<base::TDM> dm = std::make_unique<base::TDM>(connection, prompts);
    QString failure = dm->DataModuleCreate();

    ~DmFixture()
    {
        // The module is torn down and freed before either connection closes, so no data set of it
        // still uses a connection when it goes.
        dm->DataModuleDestroy();
        dm.reset();
        Database::close(connection);
        Database::close(other);
    }
    // Both connections must be open and `DataModuleCreate` must have returned no text. Every test
    // checks this before touching `dm`.
    bool ready() const { return opened && failure.isEmpty(); }
    QSqlDatabase controller() const { return QSqlDatabase::database(other); }

    /// One value of the database, as the controller's connection reads it.
    QVariant scalar(const QString &sql) const
    {
        // Runs on the controller's connection, so it sees only what was committed, not what the
        // module holds in memory.
        QSqlQuery q(controller());
        // A failed statement and an empty result both give an invalid `QVariant`, which compares
        // unequal to any stored value.
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
    /// `runs` archived runs of the first type and test, each with `positions` meters of
    /// `results` results; written by the controller's connection.
    void addRuns(int runs, int positions = 2, int results = 3) const
    {
        // All rows go into one transaction, committed at the end. The module sees none of them
        // until `t.commit()`.
        QSqlDatabase db = controller();
        WriteTransaction t(db);
        QSqlQuery run(db), position(db), result(db);
        // Each run points at the smallest type key and the smallest test key. `archiveLookUps`
        // relies on this when it expects only the MIN type to be used.
        run.prepare("INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES (?, "
                    "(SELECT MIN(PIndex) FROM TTip), (SELECT MIN(PIndex) FROM TTest))");
        position.prepare("INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber, PTotal) "
                         "VALUES (?, 1, ?, ?, 1)");
        result.prepare("INSERT INTO TResult (PSecIndex, PPointNumber, PMeasure, PMeasureMax) VALUES (?, ?, 0.1, 1)");
        for (int r = 0; r < runs; ++r) {
            // Each run is `r` seconds after the first, so runs are stamped in insertion order with
            // distinct times.
            run.addBindValue(Database::dateTimeText(QDateTime(QDate(2026, 12, 11), QTime(10, 0)).addSecs(r)));
            run.exec();
            // The key of the run just written, used as the parent of its meters.
            const QVariant runKey = run.lastInsertId();
            for (int p = 1; p <= positions; ++p) {
                position.addBindValue(runKey);
                position.addBindValue(p);
                position.addBindValue(QStringLiteral("N%1-%2").arg(r).arg(p));
                position.exec();
                // The meter's key becomes `PSecIndex` of its results.
                const QVariant positionKey = position.lastInsertId();
                // Results stored in reverse point order: the list sorts them.
                for (int n = results; n >= 1; --n) {
                    result.addBindValue(positionKey);
                    result.addBindValue(n);
                    result.exec();
                }
            }
        }
        t.commit();
    }

private:
    // Counts fixtures ever made in the process, so connection names stay unique across tests.
    inline static int made = 0;
};

// Collects one field of the rows the data set holds now, as text. For a list read in batches this
// is only the part fetched so far.
QStringList column(base::DataSet *ds, const QString &field)
{
    // Empty when the data set has no rows.
    QStringList values;
    for (int row = 0; row < ds->rowCount(); ++row)
        values << ds->value(row, field).toString();
    return values;
}

} // namespace

// Each private slot is a test case. A slot whose name ends in `_data` supplies the rows for the
// slot of the same name without the suffix.
class TstBaseDm : public QObject
{
    Q_OBJECT
private slots:
    void datasetsOpenInTheirOrder();
    void newRowIsPendingUntilItsEditorAgrees();
    void editIsPostedWhenTheRowIsLeft();
    void failedWriteIsShownAndKeepsWhatWasTyped();
    void deleteRemovesTheRowAndRunsAfterDelete();
    void sortIsTheDatabases_data();
    void sortIsTheDatabases();
    void newPointPostsItsNewTestFirst();
    void archiveIsReadInBatchesWithDetailsByKey();
    void deletingARunTakesItsMetersAndResults();
    void archiveLookUps();
    void refreshShowsWhatAnotherProgramWrote();
    void refreshAfterAFailedOne();
    void refreshWritesNothingTheEditorRefuses();
    void regionalNumbers_data();
    void regionalNumbers();
    void datesInTheRegionalFormat();
};

void TstBaseDm::datasetsOpenInTheirOrder()
{
    DmFixture f;
    QVERIFY2(f.ready(), qPrintable(f.failure));
    // Every data set of the module is open after `DataModuleCreate`, with the single exception of
    // `ADOSQL`.
    for (base::DataSet *ds : f.dm->dataSets())
        QCOMPARE(ds->isOpen(), ds != f.dm->ADOSQL); // the query builder opens its own
    // The run list carries its type's `PTip` and `PIdentificator` and its test's `PNameTable` next
    // to its own fields.
    QCOMPARE(f.dm->ADOMeasure->fieldNames(), (QStringList{"PIndex", "PDate", "PPointerTip", "PPointerTest", "PTip",
                                                          "PIdentificator", "PNameTable"}));
    QCOMPARE(f.dm->ADOTipDis->fieldNames(), (QStringList{"PIndex", "PTip", "PIdentificator"}));
    QCOMPARE(f.dm->RxCopy->fieldNames(), (QStringList{"PPersentU", "PPersentI", "PKM", "PLC", "PTimeM", "PTimeS",
                                                      "PMeasureMax", "PMeasureMin", "PCountMeasure", "PInverseTok"}));
    // The points are those of the current test, by their number.
    const QVariant test = f.dm->ADOTest->currentValue("PIndex");
    QVERIFY(f.dm->ADOTestPoint->rowCount() > 1);
    // Counts the points of the current test on the controller's connection. The detail list must
    // hold exactly those rows.
    QCOMPARE(f.dm->ADOTestPoint->rowCount(),
             f.scalar(QStringLiteral("SELECT COUNT(*) FROM TTestPoint WHERE PSecIndex = %1").arg(test.toInt())).toInt());
    QStringList numbers = column(f.dm->ADOTestPoint, "PNumPoint1");
    QStringList sorted = numbers;
    // Compares as integers, so "10" sorts after "9". The list must already be in that numeric
    // order.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    QCOMPARE(numbers, sorted);
}

void TstBaseDm::newRowIsPendingUntilItsEditorAgrees()
{
    DmFixture f;
    QVERIFY(f.ready());
    base::EditDataSet *tip = f.dm->ADOTip;
    const int stored = f.scalar("SELECT COUNT(*) FROM TTip").toInt();
    bool agree = false;
    int asked = 0;
    // `asked` counts only calls made for `tip` itself, so a hook called with another data set
    // would leave it at 0.
    tip->beforePost = [&](base::EditDataSet &ds) {
        asked += &ds == tip;
        return agree;
    };
    QVERIFY(tip->insert());
    QCOMPARE(tip->state(), base::DataSet::State::Insert);
    // A new row is appended at the end and becomes current.
    QCOMPARE(tip->currentRow(), tip->rowCount() - 1);
    // Quotes and a statement separator are a value like any other (in the field's 20 characters).
    const QString name = QStringLiteral("СО\"5\"'; DROP TTip;--");
    QVERIFY(tip->setValue("PTip", name));
    QVERIFY(tip->setValue("PClassT", 0.5));

    // The hook refuses, so the post fails without writing and without a prompt.
    QVERIFY(!tip->post());
    QCOMPARE(asked, 1);
    QCOMPARE(tip->state(), base::DataSet::State::Insert);
    QCOMPARE(tip->currentValue("PTip").toString(), name);
    // No key yet: the key comes only from the database on a real insert.
    QVERIFY(tip->currentValue("PIndex").isNull());
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM TTip").toInt(), stored);
    QVERIFY(tip->errorText().isEmpty()); // refused, not failed
    QVERIFY(!tip->setCurrentRow(0));      // a row that cannot be posted cannot be left

    agree = true;
    // With the hook agreeing, the same pending row is written.
    QVERIFY2(tip->post(), qPrintable(tip->errorText()));
    QCOMPARE(tip->state(), base::DataSet::State::Browse);
    // The key is read back after the insert. It must be the largest in the table, the row just
    // added.
    const QVariant key = tip->currentValue("PIndex");
    QCOMPARE(key, f.scalar("SELECT MAX(PIndex) FROM TTip"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT PTip FROM TTip WHERE PIndex = %1").arg(key.toInt())).toString(), name);
    QCOMPARE(f.scalar(QStringLiteral("SELECT PClassT FROM TTip WHERE PIndex = %1").arg(key.toInt())).toDouble(), 0.5);
    // A refused post and a successful one show no prompt; only a failed write does.
    QVERIFY(f.prompts.shown().isEmpty());

    // Cancel drops a new row that was never written.
    const int rows = tip->rowCount();
    // The fresh `insert()` row is dropped by `cancel()`. The row count returns to what it was, and
    // the last posted row becomes current again.
    QVERIFY(tip->insert());
    tip->cancel();
    QCOMPARE(tip->rowCount(), rows);
    QCOMPARE(tip->currentValue("PIndex"), key);
}

void TstBaseDm::editIsPostedWhenTheRowIsLeft()
{
    DmFixture f;
    QVERIFY(f.ready());
    base::EditDataSet *tip = f.dm->ADOTip;
    // Row 0 is edited so that leaving it means moving to row 1.
    QVERIFY(tip->setCurrentRow(0));
    const QVariant key = tip->currentValue("PIndex");
    const QString where = QStringLiteral(" FROM TTip WHERE PIndex = %1").arg(key.toInt());
    const QString maker = f.scalar("SELECT PMaker" + where).toString();
    bool agree = false;
    // The hook ignores its argument, so `agree` alone decides.
    tip->beforePost = [&](base::EditDataSet &) { return agree; };

    // Changing a value in Browse puts the row in Edit; nothing is written yet.
    QVERIFY(tip->setValue("PMaker", "Завод №2"));
    QCOMPARE(tip->state(), base::DataSet::State::Edit);
    // Leaving the row needs a post. When the hook refuses, the move is refused too, the row stays
    // current and the database keeps its old maker.
    QVERIFY(!tip->setCurrentRow(1));
    QCOMPARE(tip->currentRow(), 0);
    QCOMPARE(f.scalar("SELECT PMaker" + where).toString(), maker);

    // Cancel restores the value last read and returns to Browse.
    tip->cancel();
    QCOMPARE(tip->currentValue("PMaker").toString(), maker);
    QCOMPARE(tip->state(), base::DataSet::State::Browse);

    agree = true;
    QVERIFY(tip->setValue("PMaker", "Завод №2"));
    // Another program changed another field meanwhile: only what was typed is written.
    QVERIFY(QSqlQuery(f.controller()).exec(QStringLiteral("UPDATE TTip SET PImax = 99 WHERE PIndex = %1").arg(key.toInt())));
    // The post runs on leaving the row. `PImax` still holds 99 afterwards, so the written row did
    // not carry the stale value read earlier.
    QVERIFY(tip->setCurrentRow(1));
    QCOMPARE(f.scalar("SELECT PMaker" + where).toString(), QString("Завод №2"));
    QCOMPARE(f.scalar("SELECT PImax" + where).toDouble(), 99.0);
    QCOMPARE(tip->value(0, "PImax").toDouble(), 99.0); // read back after the post
}

void TstBaseDm::failedWriteIsShownAndKeepsWhatWasTyped()
{
    DmFixture f;
    QVERIFY(f.ready());
    // `refuseWrites` returns an empty string once the controller's connection makes inserts into
    // TTip fail with the given message.
    QCOMPARE(fixtures::refuseWrites(f.controller(), "INSERT", "TTip", "database or disk is full"), QString());
    base::EditDataSet *tip = f.dm->ADOTip;
    const int stored = f.scalar("SELECT COUNT(*) FROM TTip").toInt();
    QVERIFY(tip->insert());
    QVERIFY(tip->setValue("PTip", "Новый"));
    // A failed write, unlike a refusal, shows one error prompt whose text contains the database's
    // message.
    QVERIFY(!tip->post());
    QCOMPARE(f.prompts.shown().size(), 1);
    QCOMPARE(f.prompts.shown().first().icon, Prompts::Icon::Error);
    QCOMPARE(f.prompts.shown().first().caption, QString("База данных TK710"));
    QVERIFY(f.prompts.lastText().contains("database or disk is full"));
    // The module keeps the same text as its error. The row stays in Insert with what was typed, so
    // the operator can correct it and post again.
    QCOMPARE(tip->errorText(), f.prompts.lastText());
    QCOMPARE(tip->state(), base::DataSet::State::Insert);
    QCOMPARE(tip->currentValue("PTip").toString(), QString("Новый"));
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM TTip").toInt(), stored);
}

void TstBaseDm::deleteRemovesTheRowAndRunsAfterDelete()
{
    DmFixture f;
    QVERIFY(f.ready());
    base::EditDataSet *tip = f.dm->ADOTip;
    const int rows = tip->rowCount();
    // Deleting the middle row of at least three, so that a following row exists.
    QVERIFY(tip->setCurrentRow(1));
    const QVariant key = tip->currentValue("PIndex");
    // The key of the row after it, which must become current at the same index once the row is
    // gone.
    const QVariant next = tip->value(2, "PIndex");
    int after = 0;
    // Called once per successful delete. The hook receives the data set, which this test ignores.
    tip->afterDelete = [&](base::EditDataSet &) { ++after; };
    QVERIFY(tip->deleteCurrent());
    QCOMPARE(after, 1);
    QCOMPARE(tip->rowCount(), rows - 1);
    QCOMPARE(tip->currentRow(), 1);
    QCOMPARE(tip->currentValue("PIndex"), next);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM TTip WHERE PIndex = %1").arg(key.toInt())).toInt(), 0);
}

void TstBaseDm::sortIsTheDatabases_data()
{
    QTest::addColumn<QString>("sort");
    // Each expected clause ends with `PIndex`, so rows equal on the sort fields come in key order.
    // Letter case of the direction is normalised: "desc" becomes "DESC".
    QTest::addColumn<QString>("orderBy"); // empty: refused, the order stays
    QTest::newRow("type ascending") << "PTip ASC" << "PTip ASC, PIndex";
    QTest::newRow("type descending") << "PTip DESC" << "PTip DESC, PIndex";
    QTest::newRow("identifier descending") << "PIdentificator desc" << "PIdentificator DESC, PIndex";
    QTest::newRow("two fields") << "PMaker, PTip DESC" << "PMaker, PTip DESC, PIndex";
    // Refused: a field the table lacks, a statement separator, and an expression in place of a
    // field name.
    QTest::newRow("not a field") << "PNothing ASC" << "";
    QTest::newRow("SQL in it") << "PTip; DROP TABLE TTip" << "";
    QTest::newRow("an expression") << "length(PTip)" << "";
}

void TstBaseDm::sortIsTheDatabases()
{
    QFETCH(QString, sort);
    QFETCH(QString, orderBy);
    DmFixture f;
    QVERIFY(f.ready());
    base::EditDataSet *tip = f.dm->ADOTip;
    // Starting from descending keys with row 1 current, so the current row's index changes under
    // most sorts.
    QVERIFY(tip->setSort("PIndex DESC"));
    QVERIFY(tip->setCurrentRow(1));
    const QVariant current = tip->currentValue("PIndex");
    const QStringList before = column(tip, "PIndex");
    // `setSort` returns true only for a sort it accepts.
    QCOMPARE(tip->setSort(sort), !orderBy.isEmpty());
    QStringList expected;
    // A refused sort leaves the rows in their previous order.
    if (orderBy.isEmpty()) {
        expected = before;
    } else {
        QSqlQuery q(f.controller());
        // The expected order comes from the database itself, so the data set must sort in SQL, not
        // by comparing text in memory.
        QVERIFY(q.exec("SELECT PIndex FROM TTip ORDER BY " + orderBy));
        while (q.next())
            expected << q.value(0).toString();
    }
    QCOMPARE(column(tip, "PIndex"), expected);
    QCOMPARE(tip->currentValue("PIndex"), current); // the same row stays current
    // Sorting reloads every row of the table, not just the part on screen.
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM TTip").toInt(), tip->rowCount());
}

void TstBaseDm::newPointPostsItsNewTestFirst()
{
    DmFixture f;
    QVERIFY(f.ready());
    base::EditDataSet *test = f.dm->ADOTest, *point = f.dm->ADOTestPoint;
    // A test in Insert has no key yet, so its points would have no parent.
    QVERIFY(test->insert());
    QVERIFY(test->setValue("PNameTable", "Новый тест"));
    QCOMPARE(point->rowCount(), 0); // a new test has no points
    // Inserting a point first posts the pending test. The test returns to Browse with a key read
    // back.
    QVERIFY(point->insert());
    QCOMPARE(test->state(), base::DataSet::State::Browse);
    const QVariant testKey = test->currentValue("PIndex");
    QVERIFY(!testKey.isNull());
    QVERIFY(point->setValue("PNumPoint1", 1));
    QVERIFY(point->post());
    // The new point takes the test's key as `PSecIndex`.
    QCOMPARE(point->currentValue("PSecIndex"), testKey);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM TTestPoint WHERE PSecIndex = %1").arg(testKey.toInt())).toInt(), 1);

    // Moving the test posts its point's pending edit first, and the points follow.
    QVERIFY(point->setValue("PPersentU", 50));
    // Moving the master posts the detail's pending edit before the detail list follows to the new
    // test. Otherwise the edit would be lost.
    QVERIFY(test->setCurrentRow(0));
    QCOMPARE(f.scalar(QStringLiteral("SELECT PPersentU FROM TTestPoint WHERE PSecIndex = %1").arg(testKey.toInt())).toInt(), 50);
    // Row 0 is a demo test with several points, and the list now shows them.
    QVERIFY(point->rowCount() > 1);
    QCOMPARE(point->currentValue("PSecIndex"), test->currentValue("PIndex"));
}

void TstBaseDm::archiveIsReadInBatchesWithDetailsByKey()
{
    DmFixture f;
    QVERIFY(f.ready());
    // 2000 runs of 3 meters with 4 results each, far more than one batch.
    constexpr int Runs = 2000;
    f.addRuns(Runs, 3, 4);
    base::ReadDataSet *runs = f.dm->ADOMeasure;
    QVERIFY(runs->refresh());
    QVERIFY(runs->rowCount() > 0);
    // Only the first batch is read, so the count is below the total and more remain.
    QVERIFY(runs->rowCount() < Runs); // the first batch, not the archive
    QVERIFY(runs->canFetchMore());
    // Runs are listed by key, and each carries the type it points to: the smallest type, as
    // `addRuns` writes.
    QCOMPARE(runs->value(0, "PIndex"), f.scalar("SELECT MIN(PIndex) FROM TMeasure"));
    QCOMPARE(runs->value(0, "PTip"), f.scalar("SELECT PTip FROM TTip ORDER BY PIndex LIMIT 1"));

    // A list read in part holds nobody up: the controller saves a run, this program writes.
    f.addRuns(1);
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM TMeasure").toInt(), Runs + 1);
    QVERIFY(f.dm->ADOTip->setValue("PMaker", "Завод"));
    QVERIFY2(f.dm->ADOTip->post(), qPrintable(f.dm->ADOTip->errorText()));
    // A run deleted is gone from the list read again.
    const QVariant second = runs->value(1, "PIndex");
    QVERIFY(runs->setCurrentRow(1));
    // Deleting row 1 removes it from the list. The row after it becomes current at index 1, and
    // the unread part is still there to fetch.
    QVERIFY(runs->deleteCurrent());
    QCOMPARE(runs->find("PIndex", second), -1);
    QCOMPARE(runs->currentRow(), 1);
    QVERIFY(runs->canFetchMore());
    QVERIFY(f.prompts.shown().isEmpty());

    // The meters of the run moved to, and the results of its second meter by point.
    QVERIFY(runs->setCurrentRow(700)); // beyond the first batch: read on demand
    const QVariant run = runs->currentValue("PIndex");
    base::ReadDataSet *positions = f.dm->ADOPosition, *results = f.dm->ADOResult;
    // The meter list follows the current run: 3 meters, all with that run's key.
    QCOMPARE(positions->rowCount(), 3);
    QCOMPARE(column(positions, "PSecIndex"), QStringList(3, run.toString()));
    QVERIFY(positions->setCurrentRow(1));
    // The results were stored with point numbers from 4 down to 1. The list orders them by point
    // number.
    QCOMPARE(column(results, "PPointNumber"), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(column(results, "PSecIndex"), QStringList(4, positions->currentValue("PIndex").toString()));

    // `last()` reads the rest of the archive. 2000 runs plus one saved minus one deleted leaves
    // 2000, and the last row is the largest key.
    QVERIFY(runs->last());
    QCOMPARE(runs->rowCount(), Runs); // one saved, one deleted
    QCOMPARE(runs->currentValue("PIndex"), f.scalar("SELECT MAX(PIndex) FROM TMeasure"));
}

void TstBaseDm::deletingARunTakesItsMetersAndResults()
{
    DmFixture f;
    QVERIFY(f.ready());
    // 3 runs of 2 meters with 3 results each, 18 results in all.
    f.addRuns(3);
    base::ReadDataSet *runs = f.dm->ADOMeasure;
    QVERIFY(runs->refresh());
    QVERIFY(runs->setCurrentRow(1));
    const QVariant run = runs->currentValue("PIndex");
    const QVariant next = runs->value(2, "PIndex");
    QVERIFY(runs->canDelete());
    // Deleting the middle run makes the one after it current.
    QVERIFY(runs->deleteCurrent());
    QCOMPARE(runs->rowCount(), 2);
    QCOMPARE(runs->currentValue("PIndex"), next);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM TPositionCH WHERE PSecIndex = %1").arg(run.toInt())).toInt(), 0);
    // 2 runs × 2 meters × 3 results = 12 remain. The deleted run's 6 results went with its meters.
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM TResult").toInt(), 2 * 2 * 3);
    // The type and test of the run are no archive's business.
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM TTip").toInt(), f.dm->ADOTip->rowCount());

    // Deletes the two remaining rows at once. With no run left, the meter list is empty too.
    QVERIFY(runs->deleteRows({0, 1}));
    QCOMPARE(runs->rowCount(), 0);
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM TPositionCH").toInt(), 0);
    QCOMPARE(f.dm->ADOPosition->rowCount(), 0);
    QVERIFY(f.prompts.shown().isEmpty());
}

void TstBaseDm::archiveLookUps()
{
    DmFixture f;
    QVERIFY(f.ready());
    QString failure;
    // The lambda picks the smallest or largest type key through `which`. This relies on the demo
    // database holding more than one type, else MIN and MAX are one key.
    const auto tipUsed = [&](const char *which) {
        return f.dm->isTipUsedInArchive(f.scalar(QStringLiteral("SELECT %1(PIndex) FROM TTip").arg(which)), &failure);
    };
    const auto testUsed = [&](const char *which) {
        return f.dm->isTestUsedInArchive(f.scalar(QStringLiteral("SELECT %1(PIndex) FROM TTest").arg(which)), &failure);
    };
    // The answer is an optional: a value means the look-up ran, and `failure` stays empty.
    QCOMPARE(tipUsed("MIN"), std::optional(false));
    QCOMPARE(testUsed("MIN"), std::optional(false));
    // The run written points at the smallest type and test, so only those become used.
    f.addRuns(1);
    QCOMPARE(tipUsed("MIN"), std::optional(true));
    QCOMPARE(testUsed("MIN"), std::optional(true));
    QCOMPARE(tipUsed("MAX"), std::optional(false));
    QCOMPARE(testUsed("MAX"), std::optional(false));
    QVERIFY(failure.isEmpty());
    // The lists of the query builder.
    QVERIFY(f.dm->ADOTipDis->refresh());
    // The query builder's list of types holds only types that appear in the archive.
    QCOMPARE(column(f.dm->ADOTipDis, "PIndex"), QStringList{f.scalar("SELECT MIN(PIndex) FROM TTip").toString()});
    QVERIFY(f.dm->ADOPositionDis->refresh());
    // The meter numbers of the single run written, "N0-1" and "N0-2", as `addRuns` builds them.
    QCOMPARE(column(f.dm->ADOPositionDis, "PNumber"), (QStringList{"N0-1", "N0-2"}));
}

void TstBaseDm::refreshShowsWhatAnotherProgramWrote()
{
    DmFixture f;
    QVERIFY(f.ready());
    f.addRuns(3, 3, 3);
    // The first reconnect makes the three runs just committed visible.
    QVERIFY(f.dm->Reconnect());
    // Positioned on a meter of the second run, on the type and test points it shows.
    QVERIFY(f.dm->ADOMeasure->setCurrentRow(1));
    QVERIFY(f.dm->ADOPosition->setCurrentRow(2));
    QVERIFY(f.dm->ADOResult->setCurrentRow(1));
    QVERIFY(f.dm->ADOTip->setCurrentRow(1));
    QVERIFY(f.dm->ADOTestPoint->setCurrentRow(2));
    QList<QVariant> keys;
    for (base::DataSet *ds : {static_cast<base::DataSet *>(f.dm->ADOMeasure), static_cast<base::DataSet *>(f.dm->ADOPosition),
                              static_cast<base::DataSet *>(f.dm->ADOResult), static_cast<base::DataSet *>(f.dm->ADOTip),
                              static_cast<base::DataSet *>(f.dm->ADOTestPoint)})
        keys << ds->currentValue("PIndex");

    f.addRuns(1);
    QSqlQuery q(f.controller());
    QVERIFY(q.exec("INSERT INTO TTip (PTip, PIdentificator) VALUES ('АА-1', '07')"));
    // The controller saved a meter into the run on screen too.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO TPositionCH (PSecIndex, PPositionCh, PNumber) VALUES (%1, 9, 'X')")
                       .arg(keys[0].toInt())));

    QVERIFY(f.dm->Reconnect());
    // After the second reconnect the list shows the fourth run, the new type, and the run's fourth
    // meter: 3 written by `addRuns` plus the one inserted here.
    QCOMPARE(f.dm->ADOMeasure->rowCount(), 4);
    QCOMPARE(f.dm->ADOTip->rowCount(), f.scalar("SELECT COUNT(*) FROM TTip").toInt());
    QVERIFY(column(f.dm->ADOTip, "PTip").contains("АА-1"));
    QCOMPARE(f.dm->ADOPosition->rowCount(), 4);
    int i = 0;
    // Every data set is back on the row it showed before, found by key rather than by index.
    for (base::DataSet *ds : {static_cast<base::DataSet *>(f.dm->ADOMeasure), static_cast<base::DataSet *>(f.dm->ADOPosition),
                              static_cast<base::DataSet *>(f.dm->ADOResult), static_cast<base::DataSet *>(f.dm->ADOTip),
                              static_cast<base::DataSet *>(f.dm->ADOTestPoint)})
        QCOMPARE(ds->currentValue("PIndex"), keys[i++]);
    // The archive's cascades still hold on the new connection.
    QVERIFY(f.dm->ADOMeasure->deleteCurrent());
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM TPositionCH WHERE PSecIndex = %1").arg(keys[0].toInt())).toInt(), 0);
    QVERIFY(f.prompts.shown().isEmpty());
}

// An F5 that failed (the file away for a moment) leaves the lists closed; the next one,
// with the file back, brings every one of them back.
void TstBaseDm::refreshAfterAFailedOne()
{
    // The test moves the database file, which only a file-based archive has.
    if (fixtures::archiveOnServer())
        QSKIP("the archive file taken away is the file's case; an unreachable server is the server test's");
    DmFixture f;
    QVERIFY(f.ready());
    f.addRuns(2);
    const QString path = f.dir.databasePath();
    // The file is renamed away, so the reconnect fails, shows one prompt and leaves the run list
    // closed.
    QVERIFY(QFile::rename(path, path + ".away"));
    QVERIFY(!f.dm->Reconnect());
    QCOMPARE(f.prompts.shown().size(), 1);
    QVERIFY(!f.dm->ADOMeasure->isOpen());
    QVERIFY(QFile::rename(path + ".away", path));
    // With the file back, one reconnect reopens every data set except `ADOSQL`, and no further
    // prompt appears.
    QVERIFY(f.dm->Reconnect());
    for (base::DataSet *ds : f.dm->dataSets())
        QCOMPARE(ds->isOpen(), ds != f.dm->ADOSQL);
    QCOMPARE(f.dm->ADOMeasure->rowCount(), 2);
    QCOMPARE(f.prompts.shown().size(), 1);
}

void TstBaseDm::refreshWritesNothingTheEditorRefuses()
{
    DmFixture f;
    QVERIFY(f.ready());
    base::EditDataSet *tip = f.dm->ADOTip;
    // Every post is refused.
    tip->beforePost = [](base::EditDataSet &) { return false; };
    // An empty type name leaves a pending edit.
    QVERIFY(tip->setValue("PTip", ""));
    // A reconnect has to post pending edits first. When the post is refused, the reconnect fails
    // and the edit stays as typed. The lists stay open because nothing was closed.
    QVERIFY(!f.dm->Reconnect());
    QCOMPARE(tip->state(), base::DataSet::State::Edit);
    QCOMPARE(tip->currentValue("PTip").toString(), QString());
    QVERIFY(f.dm->ADOMeasure->isOpen());
}

namespace {

/// The default locale of a Russian (or English) system, as the start-up makes it, while it
/// lives.
struct RegionalNumbers
{
    // Member initialisers run before the constructor body, so `old` holds the default locale from
    // before the change.
    const QLocale old;
    explicit RegionalNumbers(QLocale::Language language = QLocale::Russian)
    {
        // Russian pairs with Russia; any other language pairs with the United States.
        QLocale regional(language, language == QLocale::Russian ? QLocale::Russia : QLocale::UnitedStates);
        // With group separators omitted, 12800 shows as "12800".
        regional.setNumberOptions(QLocale::OmitGroupSeparator);
        QLocale::setDefault(regional);
    }
    // The previous default comes back even when a test returns early.
    ~RegionalNumbers() { QLocale::setDefault(old); }
};

} // namespace

void TstBaseDm::regionalNumbers_data()
{
    QTest::addColumn<QString>("field"); // of TTip
    QTest::addColumn<bool>("english");  // else a Russian system
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // An invalid `QVariant` means the column must be NULL after the post.
    QTest::addColumn<QVariant>("stored"); // invalid: NULL
    QTest::addColumn<QString>("shown");
    QTest::newRow("decimal comma") << "PClassT" << false << "0,5" << true << QVariant(0.5) << "0,5";
    QTest::newRow("decimal point") << "PClassT" << false << "0.25" << true << QVariant(0.25) << "0,25";
    QTest::newRow("no grouping") << "PReductRate" << false << "12800" << true << QVariant(12800.0) << "12800";
    QTest::newRow("three decimals") << "PCenaDel" << false << "0,123" << true << QVariant(0.123) << "0,123";
    QTest::newRow("empty is NULL") << "PCenaDel" << false << "" << true << QVariant() << "";
    QTest::newRow("letters") << "PImax" << false << "6O" << false << QVariant() << "";
    // A whole-number column reads back as a 64-bit integer, hence `2LL`.
    QTest::newRow("whole field") << "PIdentReductRate" << false << "2" << true << QVariant(2LL) << "2";
    QTest::newRow("fraction in a whole field") << "PIdentReductRate" << false << "2,5" << false << QVariant() << "";
    // An operator types a comma or a point as the decimal sign, whatever the system: never
    // read as a group separator ("0,01" is not 1).
    QTest::newRow("comma on an English system") << "PCenaDel" << true << "0,01" << true << QVariant(0.01) << "0.01";
    QTest::newRow("point on an English system") << "PCenaDel" << true << "0.01" << true << QVariant(0.01) << "0.01";
    // Not numbers a limit or a rate can be: a limit of infinity would pass every meter.
    QTest::newRow("infinity") << "PCenaDel" << true << "inf" << false << QVariant() << "";
    QTest::newRow("not a number") << "PCenaDel" << false << "nan" << false << QVariant() << "";
    // Text fields keep surrounding spaces.
    QTest::newRow("text as typed") << "PMaker" << false << " Завод " << true << QVariant(" Завод ") << " Завод ";
}

void TstBaseDm::regionalNumbers()
{
    QFETCH(QString, field);
    QFETCH(bool, english);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    // The locale is set before the fixture is built and, being declared first, outlives it.
    RegionalNumbers regional(english ? QLocale::English : QLocale::Russian);
    DmFixture f;
    QVERIFY(f.ready());
    base::EditDataSet *tip = f.dm->ADOTip;
    const QVariant before = tip->value(0, field);
    // `setText` parses by the field's type. It returns false when the text is no number that the
    // field can hold.
    QCOMPARE(tip->setText(0, field, typed), accepted);
    // Rejected text is still kept for display and puts the row in Edit. The stored value stays
    // what it was.
    if (!accepted) {
        // Kept as typed, the row in edit: the post names the field and stores nothing.
        QCOMPARE(tip->value(0, field), before);
        QCOMPARE(tip->state(), base::DataSet::State::Edit);
        QCOMPARE(tip->model()->index(0, tip->fieldIndex(field)).data(Qt::DisplayRole).toString(), typed);
        QVERIFY(!tip->post());
        // The post fails with a message naming the typed text and the field's title. The row stays
        // in Edit until cancelled.
        QCOMPARE(tip->errorText(), QString("«%1» не является числом. Исправьте поле «%2».").arg(typed, tip->title(field)));
        QCOMPARE(tip->state(), base::DataSet::State::Edit);
        tip->cancel();
        // After cancelling, the cell shows the old value as `displayText` renders it.
        QCOMPARE(tip->model()->index(0, tip->fieldIndex(field)).data(Qt::DisplayRole).toString(), base::displayText(before));
        return;
    }
    QVERIFY(tip->post());
    const QVariant inDb =
        f.scalar(QStringLiteral("SELECT %1 FROM TTip WHERE PIndex = %2").arg(field).arg(tip->value(0, "PIndex").toInt()));
    // NULL in the database exactly when the expected value is invalid.
    QCOMPARE(inDb.isNull(), !stored.isValid());
    if (stored.isValid())
        QCOMPARE(inDb, stored);
    // The display uses the current locale: on a Russian system a typed "0.25" shows with a comma.
    QCOMPARE(tip->model()->index(0, tip->fieldIndex(field)).data(Qt::DisplayRole).toString(), shown);
}

void TstBaseDm::datesInTheRegionalFormat()
{
    // Dates are shown under a Russian locale.
    RegionalNumbers russian;
    DmFixture f;
    QVERIFY(f.ready());
    f.addRuns(1);
    QVERIFY(f.dm->ADOMeasure->refresh());
    const QModelIndex date = f.dm->ADOMeasure->model()->index(0, f.dm->ADOMeasure->fieldIndex("PDate"));
    // The display role shows the run's time as day.month.year with seconds.
    QCOMPARE(date.data(Qt::DisplayRole).toString(), QString("11.12.2026 10:00:00"));
    // The edit role keeps the ISO form with milliseconds, whatever the locale.
    QCOMPARE(date.data(Qt::EditRole).toString(), QString("2026-12-11T10:00:00.000"));
}

// Generates `main`, which runs every private slot of `TstBaseDm` in declaration order.
QTEST_MAIN(TstBaseDm)
#include "tst_basedm.moc"
