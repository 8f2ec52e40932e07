// The database program logged in on a demo database whose archive holds, as the controller
// writes it:
//
//   run 1  2026-12-10 09:00:00.000  "СО-А" ("А-1"), test "Т1"
//          meter 1: stand 1, position 1, "N1", fit       results: point 1 0.5, point 2 -0.2
//          meter 2: stand 1, position 2, "N2", unfit     results: point 1 1.5
//   run 2  2026-12-11 23:59:59.999  "СО-Б" ("Б-2"), test "Т2"
//          meter 3: stand 2, position 1, Q"1', fit       results: point 1 -1, point 2 2
//          meter 4: stand 2, position 2, Q"1,  unfit     results: point 1 0.3
//   run 3  2026-12-12 00:00:00.000  "СО-А" ("А-1"), test "Т2"
//          meter 5: stand 1, position 3, "N1", no verdict results: point 1 0
//
// The runs lie on both sides of a midnight, two meters share a number, and two numbers
// differ only by a quote. "Данные из архива" is maximized, so "Выбор данных из архива" is on.
#pragma once

#include "base/archive/QueryControls.h"
#include "base/archive/TFSQL.h"
#include "base/archive/TFSQLShape.h"
#include "base/grid/DBGrid.h"
#include "base/data/ReadDataSet.h"
#include "tests/fixtures/BaseWindow.h"

#include <QAction>
#include <QSignalSpy>
#include <QSqlQuery>
#include <functional>

namespace fixtures {

struct QueryArchive
{
    using Steps = std::function<void(base::TFSQLShape &)>;

    BaseWindow w;
    bool ready = w.startAndLogin();
    base::TFSQLShape *shape = ready ? w.main().findChild<base::TFSQLShape *>() : nullptr;
    base::TFSQL *sql = ready ? &w.child<base::TFSQL>() : nullptr;
    qlonglong tipA = 0, tipB = 0;
    QList<qlonglong> runs, meters;

    QueryArchive()
    {
        if (!ready)
            return;
        w.main().mdiArea()->setActiveSubWindow(sql);
        sql->showMaximized();
        seed();
        w.prompts.clear();
    }

    QSqlQuery run(const QString &statement, const QVariantList &values = {}) const { return w.run(statement, values); }
    qlonglong insert(const QString &statement, const QVariantList &values) const
    {
        return run(statement, values).lastInsertId().toLongLong();
    }
    qlonglong addMeter(qlonglong run, int stand, int position, const QString &number, QList<int> codes) const
    {
        return insert("INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber, PSensitivity, PSamochod, "
                      "PCountDevice, PCountDevice1, PTotal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {run, stand, position, number, codes[0], codes[1], codes[2], codes[3], codes[4]});
    }
    void addResult(qlonglong meter, int point, double measure) const
    {
        run("INSERT INTO TResult (PSecIndex, PPointNumber, PPersentU, PPersentI, PKM, PMeasure, PSKOMeasure, PMeasureMax, "
            "PMeasureMin, PInverseTok, PCountMeasure) VALUES (?, ?, 100, 10.0, '0.5 L', ?, 0.01, 1.0, -1.0, 0, 5)",
            {meter, point, measure});
    }
    void seed()
    {
        tipA = insert("INSERT INTO TTip (PTip, PIdentificator) VALUES (?, ?)", {"СО-А", "А-1"});
        tipB = insert("INSERT INTO TTip (PTip, PIdentificator) VALUES (?, ?)", {"СО-Б", "Б-2"});
        const qlonglong t1 = insert("INSERT INTO TTest (PNameTable) VALUES (?)", {"Т1"});
        const qlonglong t2 = insert("INSERT INTO TTest (PNameTable) VALUES (?)", {"Т2"});
        const QString addRun = "INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES (?, ?, ?)";
        runs = {insert(addRun, {"2026-12-10T09:00:00.000", tipA, t1}), insert(addRun, {"2026-12-11T23:59:59.999", tipB, t2}),
                insert(addRun, {"2026-12-12T00:00:00.000", tipA, t2})};
        // sensitivity, creep, register 1, register 2, verdict
        meters = {addMeter(runs[0], 1, 1, "N1", {1, 2, 1, 0, 1}), addMeter(runs[0], 1, 2, "N2", {2, 1, 2, 0, 2}),
                  addMeter(runs[1], 2, 1, "Q\"1'", {0, 0, 0, 1, 1}), addMeter(runs[1], 2, 2, "Q\"1", {0, 0, 0, 0, 2}),
                  addMeter(runs[2], 1, 3, "N1", {0, 0, 0, 2, 0})};
        addResult(meters[0], 1, 0.5);
        addResult(meters[0], 2, -0.2);
        addResult(meters[1], 1, 1.5);
        addResult(meters[2], 1, -1.0);
        addResult(meters[2], 2, 2.0);
        addResult(meters[3], 1, 0.3);
        addResult(meters[4], 1, 0.0);
    }

    /// "Выбор данных из архива" from the main window: `steps` set the dialog up, then, unless
    /// `generate` is false, "Выполнить запрос". True when a query ran and closed the dialog.
    bool query(const Steps &steps, bool generate = true)
    {
        bool accepted = false;
        w.prompts.onDialog([&](QDialog &dialog) {
            steps(*shape);
            if (!generate)
                return false;
            QSignalSpy spy(&dialog, &QDialog::accepted);
            shape->AGenerateSQL->trigger();
            accepted = spy.count() == 1;
            return accepted; // left open: the user closes it
        });
        w.main().ASelect->trigger();
        return accepted;
    }

    /// The rows of the result, read to the end, each as its values joined by '|', sorted.
    QStringList resultRows() const
    {
        base::ReadDataSet &ds = *w.dm().ADOSQL;
        QStringList rows;
        if (!ds.isOpen())
            return rows;
        ds.last();
        for (int r = 0; r < ds.rowCount(); ++r) {
            QStringList cells;
            for (const QString &field : ds.fieldNames())
                cells << ds.value(r, field).toString();
            rows << cells.join('|');
        }
        rows.sort();
        return rows;
    }

    /// Chooses the row showing `text` in a list of the archive, as the user does.
    static void choose(base::LookupList *list, const QString &text)
    {
        const int row = list->findText(text);
        QVERIFY2(row >= 0, qPrintable(text));
        list->setCurrentIndex(row);
        emit list->activated(row);
    }
};

} // namespace fixtures
