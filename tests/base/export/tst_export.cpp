// "Экспорт": the table behind the current grid copied into another file — a table of a new or
// existing SQLite database, a dBASE III or IV table, a Paradox table of 3.x to 7.x, a sheet of
// a new or existing workbook. Each file is read back with a reader that is not the writer:
// SQLite itself, shapelib, pxlib, openpyxl.
#include "base/archive/TFArchiv.h"
#include "base/archive/TFSQL.h"
#include "base/editors/TFTest.h"
#include "base/editors/TFTip.h"
#include "base/grid/DBGrid.h"
#include "base/export/DosText.h"
#include "base/data/EditDataSet.h"
#include "base/export/ExportSource.h"
#include "base/export/ExportTargets.h"
#include "base/data/ReadDataSet.h"
#include "base/export/SFTable.h"
#include "common/Database.h"
#include "common/SqlDialect.h"
#include "common/UTools.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/fixtures/BaseWindow.h"
#include "tests/fixtures/TestServer.h"
#include "tests/fixtures/WorkbookDump.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTest>
#include <QUrl>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}
#include <shapefil.h>

// Drives the export engine in two ways: directly through base::exportTo, and through the main
// window's export action, where queued prompt handlers answer its file dialog and table-name
// panel. Each written file is then read with a separate reader and compared with the rows the
// program's own database gives for the same source. ExportWindow writes the archive over its own
// connection and closes it before the program starts and logs in, so each case begins with the
// same run of two meters. readTable, sourceRows and cell turn both sides into QVariant rows with
// untyped NULLs, so QCOMPARE can match them. The metatype declaration lets ExportTarget travel
// through QTest data columns.
Q_DECLARE_METATYPE(base::ExportTarget)

namespace {

using base::ExportSource;
using base::ExportTarget;

/// The program on the demo database with one archived run of two meters, the first with
/// results at points 1, 2, 3 and the second at points 1 and 4, as the controller writes them.
struct ExportWindow : fixtures::BaseWindow
{
    // Keys of the seeded run and its two meters, as the writing connection returned them. Tests
    // bind them as the parents the archive grids must hand over, and locate them in the datasets.
    QVariant run, firstMeter, secondMeter;

    // Writes the archive rows before the program runs, then starts and logs in. A truthy result
    // from openArchive ends setup with false, so the caller's QVERIFY stops the case.
    bool startWithArchive()
    {
        {
            if (fixtures::openArchive(dir, QStringLiteral("archive-writer")))
                return false;
            const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("archive-writer"));
            QSqlQuery q(db);
            // The run's tip and test are the lowest keys of their tables. returningKey and
            // insertedKey carry the generated key back for whichever engine db is.
            q.exec(dialect::returningKey(db, "INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES ('2026-12-11T10:15:30.000', "
                                             "(SELECT MIN(PIndex) FROM TTip), (SELECT MIN(PIndex) FROM TTest))"));
            run = dialect::insertedKey(q);
            // Inserts one meter at a stand position, then one result per point. The same query
            // object is re-prepared for every statement. Each result's measure is 0.125 times its
            // point number and its maximum is 1.5, so point 4 gives 0.5.
            const auto meter = [&](int position, const QString &number, const QList<int> &points) {
                q.prepare(dialect::returningKey(db, "INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber, PSensitivity, PTotal) "
                                                    "VALUES (?, 1, ?, ?, 1, 1)"));
                q.addBindValue(run);
                q.addBindValue(position);
                q.addBindValue(number);
                q.exec();
                const QVariant key = dialect::insertedKey(q);
                for (int p : points) {
                    q.prepare("INSERT INTO TResult (PSecIndex, PPointNumber, PPersentU, PPersentI, PKM, PMeasure, PMeasureMax) "
                              "VALUES (?, ?, 100, 10, '0.5 L', ?, 1.5)");
                    q.addBindValue(key);
                    q.addBindValue(p);
                    q.addBindValue(0.125 * p);
                    q.exec();
                }
                return key;
            };
            // Point sets that overlap only at 1, so an export of every result instead of the
            // current meter's would show five rows, not two.
            firstMeter = meter(1, QStringLiteral("№0001"), {1, 2, 3});
            secondMeter = meter(2, QStringLiteral("№0002"), {1, 4});
        }
        // The inner block has already destroyed the query and handle, so the connection is not in
        // use when it closes, and the program opens a database that already holds the rows.
        Database::close(QStringLiteral("archive-writer"));
        return startAndLogin();
    }

    QSqlDatabase db() const { return dm().database(); }
    /// The user clicks into `grid`: its window comes to the front, the grid gets the focus.
    bool enter(base::DBGrid *grid)
    {
        // Walks up the parents to the MDI child that holds the grid, activates it and maximizes
        // it. Success means the grid has the focus and the main window reports it as current,
        // which is the grid AExport exports.
        for (QObject *o = grid; o; o = o->parent())
            if (auto *child = qobject_cast<base::ExpertChild *>(o)) {
                main().mdiArea()->setActiveSubWindow(child);
                child->showMaximized();
            }
        return focus(grid) && main().CurrentGrid() == grid;
    }
    // A path under the out subfolder of the test directory. The folder is not created here, so
    // callers mkpath it first.
    QString out(const QString &name) const { return dir.filePath(QStringLiteral("out/") + name); }

    /// Answers the next save dialog with `file` and the filter of `target`.
    void chooseFile(const QString &file, const QString &filter)
    {
        // The handler casts the dialog without a check, so it must be queued only when the file
        // dialog is the next one shown. The filter is selected before the file, and returning true
        // accepts the dialog.
        prompts.onDialog([file, filter](QDialog &d) {
            auto &dialog = static_cast<QFileDialog &>(d);
            dialog.selectNameFilter(filter);
            dialog.selectFile(file);
            return true;
        });
    }
};

// The filter strings are indexed by the enum's numeric value, so the order of exportFilters must
// follow ExportTarget.
QString filterOf(ExportTarget t)
{
    return base::exportFilters().at(int(t));
}

/// A table of another SQLite file, read through a connection of its own: its column names,
/// then its rows.
struct ReadBack
{
    QStringList columns;
    QList<QVariantList> rows;
    // The query error and the connection error joined together when opening or selecting fails. In
    // that case columns and rows stay empty.
    QString error;
};

/// A NULL as nothing of no type: each engine's driver gives its own type of NULL.
QVariant cell(const QSqlQuery &q, int i)
{
    return q.isNull(i) ? QVariant() : q.value(i);
}

// Opens the file read-only through a separate connection named read-back, so the program's own
// connection plays no part in what is read. The table name is double-quoted exactly as given, so a
// name with quotes in it must arrive with them doubled.
ReadBack readTable(const QString &file, const QString &table)
{
    ReadBack r;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read-back"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        // Either error text may be empty, so both are appended.
        if (!db.open() || !q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table))) {
            r.error = q.lastError().text() + db.lastError().text();
        } else {
            // Column names come from the result record, so they are filled even when the table has
            // no rows.
            for (int i = 0; i < q.record().count(); ++i)
                r.columns << q.record().fieldName(i);
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << cell(q, i);
                r.rows << row;
            }
        }
    }
    // Removed after the block has destroyed db and q. Qt warns when a connection that is still in
    // use is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("read-back"));
    return r;
}

/// The rows the program's database gives for a source, to compare a copy with.
QList<QVariantList> sourceRows(const QSqlDatabase &db, const ExportSource &source)
{
    // Binds the source's values to its placeholders in order and reads every row through cell.
    QSqlQuery q(db);
    q.prepare(source.statement());
    for (const QVariant &v : source.values)
        q.addBindValue(v);
    QList<QVariantList> rows;
    // A failing statement gives an empty list. Callers check for a non-empty result before
    // comparing.
    if (!q.exec())
        return rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << cell(q, i);
        rows << row;
    }
    return rows;
}

// The same select and from text that the types grid hands over (see the types row of
// eachGridExportsItsTable_data), with nothing to bind. The demo database gives three rows for it.
ExportSource typesSource()
{
    return {QStringLiteral("Select PTip,PIdentificator,PMaker,PClassT,PReductRate,PUnom,PInom,PPhase,PEnergy,PImax,PCenaDel "),
            QStringLiteral(" from TTip "),
            {}};
}

/// A number field of a record read by pxlib, whichever of its types it has.
double numberOf(const pxval_t *v)
{
    // pxlib keeps Number and Timestamp values in dval and every other type in lval. This reads
    // whichever member the field's type fills, so a Short 2 and a Long 2 both give 2.0.
    return v->type == pxfNumber || v->type == pxfTimestamp ? v->value.dval : double(v->value.lval);
}

/// Frees a record read by pxlib.
void freeRecord(pxdoc_t *px, pxval_t **record)
{
    // Each field value is allocated separately, and an Alpha value also owns its string. So the
    // strings go first, then each value, then the array. The field count comes from px, so the
    // document must still be open.
    for (int i = 0; i < PX_get_num_fields(px); ++i) {
        if (record[i]->type == pxfAlpha && record[i]->value.str.val)
            px->free(px, record[i]->value.str.val);
        px->free(px, record[i]);
    }
    px->free(px, record);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives empty bytes, so a before-and-after comparison also
    // catches a file that vanished.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Files of a folder, hidden ones too (a left-over temporary file would be one).
QStringList filesIn(const QString &folder)
{
    // Sorted by name, so two listings of the same folder compare in a fixed order.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// Each private slot is a QTest case, with init run before each one. The cases that need the
// program build their own ExportWindow.
class TstExport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void eachGridExportsItsTable_data();
    void eachGridExportsItsTable();
    void resultsOfTheCurrentMeterOnly();
    void queryResultExportsWhatItsWindowHandsOver();
    void newDatabaseThroughTheDialogs();
    void existingDatabaseKeepsItsTablesAndRefusesATakenName();
    void cancellingWritesNothing();
    void dBaseTable_data();
    void dBaseTable();
    void dBaseFieldNamesFitAndStayApart();
    void paradoxTable_data();
    void paradoxTable();
    void tableFilesAreNamedAfterTheChosenFile_data();
    void tableFilesAreNamedAfterTheChosenFile();
    void tableFileThatExistsIsRefused();
    void workbookSheets();
    void failuresNameTheCauseAndLeaveNothing();
    void codePage866IsTheStandardOne();
    void typographicSignsTakeTheirNearForm_data();
    void typographicSignsTakeTheirNearForm();
    void oldParadoxBlocksHoldARow_data();
    void oldParadoxBlocksHoldARow();
    void libreOfficeReadsTheDBaseTable();
    void fullDiskKeepsTheTargetAsItWas();
};

void TstExport::init()
{
    // Anything formatted through a default-constructed QLocale then uses the C locale's decimal
    // point and no group separators, whatever the machine's settings.
    QLocale::setDefault(QLocale::c());
}

void TstExport::eachGridExportsItsTable_data()
{
    // Each row names a grid as window.object, together with the exact select and from text its
    // source must hand over. parent tells which key, if any, fills its single placeholder.
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("selectPart");
    QTest::addColumn<QString>("fromPart");
    QTest::addColumn<QString>("parent"); ///< which parent's key is bound: "", "test", "run", "meter"
    QTest::newRow("types") << "TFTip.DBTip"
                           << "Select PTip,PIdentificator,PMaker,PClassT,PReductRate,PUnom,PInom,PPhase,PEnergy,PImax,PCenaDel "
                           << " from TTip " << "";
    QTest::newRow("tests") << "TFTest.DBTest"
                           << "Select PNameTable,PDescription,PSensitivityCB,PSensitivityT,PSensitivityTSec,PSensitivityU,"
                              "PSensitivityI,PSamochodCB,PSamochodT,PSamochodTSec,PSamochodU,PSamochodI,PCountDeviceCB,"
                              "PCountDeviceT,PCountDeviceTSec,PCountDeviceU,PCountDeviceI "
                           << " from TTest " << "";
    QTest::newRow("test points") << "TFTest.DBTestPoint"
                                 << "Select PNumPoint1,PPersentU,PPersentI,PKM,PLC,PTimeM,PTimeS,PMeasureMax,PMeasureMin,"
                                    "PCountMeasure,PInverseTok,PStopPoint "
                                 << " from TTestPoint where PSecIndex=?" << "test";
    QTest::newRow("runs") << "TFArchiv.DBTest" << "select TMeasure.PDate, TTip.PTip, TTip.PIdentificator, TTest.PNameTable "
                          << " from TTip, TTest,TMeasure where (TMeasure.PPointerTip = TTip.PIndex)   and "
                             "(TMeasure.PPointerTest=TTest.PIndex)"
                          << "";
    QTest::newRow("meters") << "TFArchiv.DBPosition"
                            << "Select PPositionStend,PPositionCh,PNumber,PSensitivity,PSamochod,PCountDevice,PCountDevice1,"
                               "PTotal "
                            << " from TPositionCH where PSecIndex=?" << "run";
    QTest::newRow("results") << "TFArchiv.DBResult" << "Select PPointNumber,PMeasure,PMeasureMax "
                             << " from TResult where PSecIndex=?" << "meter";
}

void TstExport::eachGridExportsItsTable()
{
    QFETCH(QString, grid);
    QFETCH(QString, selectPart);
    QFETCH(QString, fromPart);
    QFETCH(QString, parent);
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    // Splits a name such as TFArchiv.DBResult into the MDI child's object name TFArchiv and the
    // grid's name DBResult.
    const QString window = grid.section(u'.', 0, 0);
    auto *dbGrid = w.main().findChild<base::ExpertChild *>(window)->findChild<base::DBGrid *>(grid.section(u'.', 1));
    QVERIFY(dbGrid);

    // exportSourceOf gives no value for a grid without a statement, so this also checks that every
    // listed grid has one.
    const std::optional<ExportSource> source = base::exportSourceOf(w.dm(), *dbGrid);
    QVERIFY(source);
    QCOMPARE(source->selectPart, selectPart);
    QCOMPARE(source->fromPart, fromPart);
    // The key expected for each parent: the current test's index, the seeded run, or the first
    // meter, which the case expects to be the current meter after start.
    QVariantList values;
    if (parent == "test")
        values << w.dm().ADOTest->currentValue("PIndex");
    else if (parent == "run")
        values << w.run;
    else if (parent == "meter")
        values << w.firstMeter;
    QCOMPARE(source->values.size(), values.size());
    // Keys are compared as integers because the driver and the seed may give them as different
    // QVariant types.
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(source->values[i].toLongLong(), values[i].toLongLong());

    // The engine copies exactly these rows and columns: every column named exists.
    const QList<QVariantList> expected = sourceRows(w.db(), *source);
    // A non-empty expectation shows the statement ran, since sourceRows returns nothing when it
    // fails.
    QVERIFY(!expected.isEmpty());
    const QString file = w.out("copy.db");
    QDir().mkpath(w.out(""));
    // An empty string from exportTo means success. Any other text is the message the user would be
    // shown.
    QCOMPARE(base::exportTo(w.db(), *source, ExportTarget::Database, file, "Копия"), QString());
    const ReadBack copy = readTable(file, "Копия");
    QVERIFY2(copy.error.isEmpty(), qPrintable(copy.error));
    // mid(7) drops "Select " or "select ", trimmed drops blanks, and the section after the last
    // dot strips a table prefix. So "TMeasure.PDate" becomes PDate.
    QStringList columns = selectPart.mid(7).split(u',');
    for (QString &c : columns)
        c = c.trimmed().section(u'.', -1);
    QCOMPARE(copy.columns, columns);
    QCOMPARE(copy.rows, expected);
}

void TstExport::resultsOfTheCurrentMeterOnly()
{
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    auto &archive = w.child<base::TFArchiv>();
    // Locating the run and then its second meter makes the result grid bind that meter. The
    // expected rows are 0.125 × 1 = 0.125 and 0.125 × 4 = 0.5, each with maximum 1.5.
    QVERIFY(w.dm().ADOMeasure->locate("PIndex", w.run));
    QVERIFY(w.dm().ADOPosition->locate("PIndex", w.secondMeter));
    QVERIFY(w.enter(archive.DBResult));

    // Through the action, as the user does it: the file dialog, then the table's name.
    w.chooseFile(w.dir.filePath("results"), filterOf(ExportTarget::Database));
    // Queued after the file dialog's handler, so it answers the table-name panel that follows.
    w.prompts.onDialog([](QDialog &d) {
        d.findChild<QLineEdit *>("ETable")->setText("Погрешности");
        return true;
    });
    w.main().AExport->trigger();
    // The chosen name had no extension, so the database is written as results.db.
    const ReadBack copy = readTable(w.dir.filePath("results.db"), "Погрешности");
    QVERIFY2(copy.error.isEmpty(), qPrintable(copy.error));
    // Integer point numbers come back from SQLite as qlonglong, hence 1LL and 4LL.
    QCOMPARE(copy.rows, (QList<QVariantList>{{1LL, 0.125, 1.5}, {4LL, 0.5, 1.5}}));
}

void TstExport::queryResultExportsWhatItsWindowHandsOver()
{
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    base::DBGrid *grid = w.child<base::TFSQL>().DBSQL;
    // A source with two values, bound to the two placeholders in order.
    const ExportSource handed{"Select PTip, PMaker ", " From TTip Where PIdentificator = ? and PTip = ?", {"02", "СЭО-101"}};
    // The callback attached to the grid takes the place of a statement derived from the grid:
    // exportSourceOf returns whatever the callback gives.
    base::setExportSource(*grid, [handed] { return std::optional<ExportSource>(handed); });
    QCOMPARE(base::exportSourceOf(w.dm(), *grid), std::optional<ExportSource>(handed));
    const QString file = w.dir.filePath("query.db");
    QCOMPARE(base::exportTo(w.db(), handed, ExportTarget::Database, file, "Выборка"), QString());
    const ReadBack copy = readTable(file, "Выборка");
    QCOMPARE(copy.columns, (QStringList{"PTip", "PMaker"}));
    QCOMPARE(copy.rows, (QList<QVariantList>{{"СЭО-101", "Опытный приборный завод"}}));

    // A window without a statement (none built yet) exports nothing, and asks for no file.
    base::setExportSource(*grid, [] { return std::optional<ExportSource>(); });
    QVERIFY(!base::exportSourceOf(w.dm(), *grid));
    QVERIFY(w.enter(grid));
    // With the log cleared, an empty list after the trigger shows that not even the file dialog
    // opened.
    w.prompts.clear();
    w.main().AExport->trigger();
    QVERIFY(w.prompts.shown().isEmpty());
}

void TstExport::newDatabaseThroughTheDialogs()
{
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    QVERIFY(w.enter(w.child<base::TFTip>().DBTip));
    QString listCaption, panelTitle, newCaption;
    // Starts at -1, so a panel that never appeared cannot pass as an empty list.
    int listed = -1;
    w.chooseFile(w.dir.filePath("types"), filterOf(ExportTarget::Database));
    w.prompts.onDialog([&](QDialog &d) {
        panelTitle = d.windowTitle();
        listCaption = d.findChild<QLabel *>("LTables")->text();
        listed = d.findChild<QListWidget *>("ListBoxTable")->count();
        newCaption = d.findChild<QLabel *>("LNewTable")->text();
        d.findChild<QLineEdit *>("ETable")->setText("Типы счетчиков");
        return true;
    });
    w.main().AExport->trigger();
    QCOMPARE(panelTitle, QString("Сохранение таблицы"));
    QCOMPARE(listCaption, QString("Таблицы базы \"types.db\""));
    QCOMPARE(listed, 0);
    QCOMPARE(newCaption, QString("Новая таблица"));
    // The login prompt, then the file dialog titled Экспорт, then the table panel. A successful
    // plain export adds no message after them.
    QCOMPARE(w.prompts.texts(), (QStringList{"Введите имя пользователя и пароль", "Экспорт", "Сохранение таблицы"}));
    const ReadBack copy = readTable(w.dir.filePath("types.db"), "Типы счетчиков");
    QVERIFY2(copy.error.isEmpty(), qPrintable(copy.error));
    QCOMPARE(copy.rows.size(), 3);
    QCOMPARE(copy.rows[0].mid(0, 4), (QVariantList{"СЭО-101", "01", "Опытный приборный завод", 1.0}));
    // The extension-less name that was chosen must not also appear as a file of its own beside
    // types.db.
    QVERIFY(!QFile::exists(w.dir.filePath("types")));
}

void TstExport::existingDatabaseKeepsItsTablesAndRefusesATakenName()
{
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    const QString file = w.dir.filePath("export.db");
    // Two tables are made first. The second name's blanks are trimmed, since the panel later lists
    // it as Ещё типы.
    QCOMPARE(base::exportTo(w.db(), typesSource(), ExportTarget::Database, file, "Типы"), QString());
    QCOMPARE(base::exportTo(w.db(), typesSource(), ExportTarget::Database, file, "  Ещё типы "), QString());

    // The panel lists what is there; the name of one of them is refused in the engine's words.
    QVERIFY(w.enter(w.child<base::TFTip>().DBTip));
    QStringList listed;
    QString selected;
    w.chooseFile(file, filterOf(ExportTarget::Database));
    w.prompts.onDialog([&](QDialog &d) {
        auto *list = d.findChild<QListWidget *>("ListBoxTable");
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        selected = list->currentItem() ? list->currentItem()->text() : QString();
        d.findChild<QLineEdit *>("ETable")->setText("Типы");
        return true;
    });
    const QByteArray before = fileBytes(file);
    w.main().AExport->trigger();
    // Names are listed in sorted order rather than the order they were created, and the first is
    // preselected.
    QCOMPARE(listed, (QStringList{"Ещё типы", "Типы"}));
    QCOMPARE(selected, QString("Ещё типы"));
    // A taken name gives an error prompt that joins the program's wording with the engine's, and
    // the file keeps every byte it had.
    QCOMPARE(w.prompts.shown().last().icon, Prompts::Icon::Error);
    QCOMPARE(w.prompts.lastText(), QString("Экспорт не выполнен: Таблица с таким именем уже есть (table \"Типы\" already exists)"));
    QCOMPARE(fileBytes(file), before);

    // Neither an empty name nor one the engine keeps for itself makes a table.
    QCOMPARE(base::exportTo(w.db(), typesSource(), ExportTarget::Database, file, "  "), QString("Не задано имя новой таблицы"));
    QCOMPARE(base::exportTo(w.db(), typesSource(), ExportTarget::Database, file, "sqlite_x"),
             QString("object name reserved for internal use: sqlite_x"));
    QCOMPARE(fileBytes(file), before);
    // A name with quotes in it is a name like any other.
    QCOMPARE(base::exportTo(w.db(), typesSource(), ExportTarget::Database, file, "Типы \"новые\""), QString());
    // The table is stored with its quotes. readTable quotes without escaping, so the inner quotes
    // are doubled here to name that table.
    QCOMPARE(readTable(file, "Типы \"\"новые\"\"").rows.size(), 3);
}

void TstExport::cancellingWritesNothing()
{
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    QVERIFY(w.enter(w.child<base::TFTip>().DBTip));
    // Taken after start, so only files the export attempts would add show up in the final
    // comparison.
    const QStringList before = filesIn(w.dir.path());
    // The file dialog cancelled.
    w.prompts.onDialog([](QDialog &) { return false; });
    // The rejected file dialog must end the action with no further dialog, as the log at the end
    // shows.
    w.main().AExport->trigger();
    // The table's name cancelled, for a new database and for a new workbook.
    for (ExportTarget t : {ExportTarget::Database, ExportTarget::Workbook}) {
        w.chooseFile(w.dir.filePath("cancelled"), filterOf(t));
        // "ОК" waits for a name; blanks are none.
        QList<bool> okEnabled;
        w.prompts.onDialog([&](QDialog &d) {
            const auto *ok = d.findChild<QPushButton *>("BOk");
            okEnabled << ok->isEnabled();
            d.findChild<QLineEdit *>("ETable")->setText("  ");
            okEnabled << ok->isEnabled();
            d.findChild<QLineEdit *>("ETable")->setText("Типы");
            okEnabled << ok->isEnabled();
            return false;
        });
        w.main().AExport->trigger();
        // OK starts disabled, stays disabled for a name of blanks, and is enabled by Типы. This
        // holds for the database panel and for the workbook panel.
        QCOMPARE(okEnabled, (QList<bool>{false, false, true}));
    }
    // A dialog accepted without a file name.
    w.prompts.onDialog([](QDialog &) { return true; });
    // The last handler accepts the file dialog with no file chosen, and that too must end the
    // action with no table panel and no file.
    w.main().AExport->trigger();
    QCOMPARE(filesIn(w.dir.path()), before);
    // mid(1) skips the login prompt. The six titles are, in order: the rejected file dialog; the
    // file dialog and panel for the database; the same pair for the workbook; and the dialog
    // accepted empty. No error message appears among them.
    QCOMPARE(w.prompts.texts().mid(1), (QStringList{"Экспорт", "Экспорт", "Сохранение таблицы", "Экспорт",
                                                      "Сохранение таблицы", "Экспорт"}));
}

void TstExport::dBaseTable_data()
{
    QTest::addColumn<ExportTarget>("target");
    // The expected value of the first byte of the .dbf.
    QTest::addColumn<int>("versionByte");
    QTest::newRow("dBASE III") << ExportTarget::DBase3 << 0x03;
    QTest::newRow("dBASE IV") << ExportTarget::DBase4 << 0x03; // no memo: as dBASE III (0x04 is level 7)
}

void TstExport::dBaseTable()
{
    QFETCH(ExportTarget, target);
    QFETCH(int, versionByte);
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    const QString file = w.dir.filePath("tip.dbf");
    // A value a double cannot hold exactly takes the decimals it was typed with.
    QVERIFY(QSqlQuery(w.db()).exec("UPDATE TTip SET PUnom = 57.7 WHERE PIndex = (SELECT MAX(PIndex) FROM TTip)"));
    // dBASE targets take no table name, so the last argument is empty.
    QCOMPARE(base::exportTo(w.db(), typesSource(), target, file, {}), QString());

    const QByteArray bytes = fileBytes(file);
    // Offset 0 of a dBASE header is the version byte and offset 29 the language driver. The .cpg
    // beside the table names the code page as plain text.
    QCOMPARE(int(quint8(bytes.at(0))), versionByte);
    QCOMPARE(int(quint8(bytes.at(29))), 0x65); // language driver: Russian MS-DOS, code page 866
    QCOMPARE(fileBytes(w.dir.filePath("tip.cpg")), QByteArray("866"));

    DBFHandle dbf = DBFOpen(QFile::encodeName(file).constData(), "rb");
    QVERIFY(dbf);
    QCOMPARE(DBFGetRecordCount(dbf), 3);
    QCOMPARE(QString(DBFGetCodePage(dbf)), QString("866")); // from the .cpg, which shapelib reads first
    // One field as shapelib reports it: its name, its native type letter, its width and its
    // decimals.
    struct Expected
    {
        const char *name;
        char type;
        int width, decimals;
    };
    // Text as wide as declared; numbers as wide as their values need.
    const QList<Expected> fields{{"PTIP", 'C', 20, 0},    {"PIDENTIFIC", 'C', 20, 0}, {"PMAKER", 'C', 50, 0},
                                 {"PCLASST", 'N', 1, 0},  {"PREDUCTRAT", 'N', 4, 0},  {"PUNOM", 'N', 5, 1},
                                 {"PINOM", 'N', 2, 0},    {"PPHASE", 'N', 3, 0},      {"PENERGY", 'N', 3, 0},
                                 {"PIMAX", 'N', 2, 0},    {"PCENADEL", 'N', 4, 2}};
    QCOMPARE(DBFGetFieldCount(dbf), int(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        // One byte more than the longest name, for the terminator.
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(dbf, i, name, &width, &decimals);
        QCOMPARE(QString(name), QString(fields[i].name));
        QCOMPARE(DBFGetNativeFieldType(dbf, i), fields[i].type);
        QCOMPARE(width, fields[i].width);
        QCOMPARE(decimals, fields[i].decimals);
    }
    // The maker of the first type in code page 866, byte for byte.
    const QByteArray maker = DBFReadStringAttribute(dbf, 0, 2);
    QCOMPARE(maker, QByteArray("\x8e\xaf\xeb\xe2\xad\xeb\xa9 \xaf\xe0\xa8\xa1\xae\xe0\xad\xeb\xa9 \xa7\xa0\xa2\xae\xa4"));
    QCOMPARE(base::dos::decode(maker), QString("Опытный приборный завод"));
    QCOMPARE(QByteArray(DBFReadStringAttribute(dbf, 2, 0)), QByteArray("\x91\x9d\x81-2"));
    // The field's two decimals are always written, so a value such as 0.1 reads back as 0.10.
    QCOMPARE(QByteArray(DBFReadStringAttribute(dbf, 0, 10)), QByteArray("0.01"));
    QCOMPARE(QByteArray(DBFReadStringAttribute(dbf, 2, 10)), QByteArray("0.10"));
    // The value is padded to the field's width of five, so it is trimmed before comparing.
    QCOMPARE(QByteArray(DBFReadStringAttribute(dbf, 2, 5)).trimmed(), QByteArray("57.7"));
    DBFClose(dbf);
    QCOMPARE(filesIn(w.dir.path()).filter(".dbf").size(), 1); // no temporary file left beside it
}

void TstExport::dBaseFieldNamesFitAndStayApart()
{
    // The test's columns share long beginnings: cut to ten characters they would meet.
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    const QString file = w.dir.filePath("tests.dbf");
    // The test grid's own source: 17 columns, several of which start with PSensitivity, PSamochod
    // or PCountDevice.
    QCOMPARE(base::exportTo(w.db(), *base::exportSourceOf(w.dm(), *w.child<base::TFTest>().DBTest), ExportTarget::DBase3,
                            file, {}),
             QString());
    DBFHandle dbf = DBFOpen(QFile::encodeName(file).constData(), "rb");
    QVERIFY(dbf);
    QStringList names;
    for (int i = 0; i < DBFGetFieldCount(dbf); ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(dbf, i, name, nullptr, nullptr);
        names << name;
    }
    // The first PSensitivity column keeps PSENSITIVI. The next four would cut to the same ten
    // letters, so they take eight letters, an underscore and a counter: PSENSITI_1 to PSENSITI_4.
    QCOMPARE(names.mid(0, 7), (QStringList{"PNAMETABLE", "PDESCRIPTI", "PSENSITIVI", "PSENSITI_1", "PSENSITI_2", "PSENSITI_3",
                                           "PSENSITI_4"}));
    QCOMPARE(int(names.size()), 17);
    // The set of names also has 17 members, so no two names are the same.
    QCOMPARE(int(QSet<QString>(names.begin(), names.end()).size()), 17);
    // The flag is written as a logical field, and record 0 holds true.
    QCOMPARE(QString(DBFReadLogicalAttribute(dbf, 0, 2)), QString("T")); // PSensitivityCB, a flag
    DBFClose(dbf);
}

void TstExport::paradoxTable_data()
{
    QTest::addColumn<ExportTarget>("target");
    // Compared with pxlib's fileversion value, which it reports as a float.
    QTest::addColumn<float>("version");
    QTest::addColumn<bool>("modern"); ///< Long, Logical and Timestamp fields
    QTest::newRow("3.x") << ExportTarget::Paradox3 << 3.0f << false;
    QTest::newRow("4.x") << ExportTarget::Paradox4 << 4.0f << false;
    QTest::newRow("5.x") << ExportTarget::Paradox5 << 5.0f << true;
    QTest::newRow("7.x") << ExportTarget::Paradox7 << 7.0f << true;
}

void TstExport::paradoxTable()
{
    QFETCH(ExportTarget, target);
    QFETCH(float, version);
    QFETCH(bool, modern);
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    // The runs (a date and texts) and the meters (numbers, a NULL verdict).
    const QString runs = w.dir.filePath("runs.db"), meters = w.dir.filePath("meters.db");
    // With the run located, the meters grid binds that run, so its table holds the two seeded
    // meters.
    QVERIFY(w.dm().ADOMeasure->locate("PIndex", w.run));
    const auto sourceOf = [&](base::DBGrid *g) { return *base::exportSourceOf(w.dm(), *g); };
    QCOMPARE(base::exportTo(w.db(), sourceOf(w.child<base::TFArchiv>().DBTest), target, runs, {}), QString());
    QCOMPARE(base::exportTo(w.db(), sourceOf(w.child<base::TFArchiv>().DBPosition), target, meters, {}), QString());

    pxdoc_t *px = PX_new();
    QCOMPARE(PX_open_file(px, QFile::encodeName(runs).constData()), 0);
    float value = 0;
    PX_get_value(px, "fileversion", &value);
    QCOMPARE(value, version);
    PX_get_value(px, "codepage", &value);
    if (version >= 4.0f) // a 3.x header has no place for it
        QCOMPARE(value, 866.0f);
    char *tableName = nullptr;
    // The table name stored in the header is the file's base name, runs.
    PX_get_parameter(px, "tablename", &tableName);
    QCOMPARE(QString(tableName), QString("runs"));
    QCOMPARE(PX_get_num_records(px), 1);
    QCOMPARE(PX_get_num_fields(px), 4);
    pxfield_t *fields = PX_get_fields(px);
    QCOMPARE(QString(fields[0].px_fname), QString("PDate"));
    // Timestamp fields exist only in 5.x and 7.x. Older versions get the date as the text stored
    // in the archive.
    QCOMPARE(int(fields[0].px_ftype), modern ? pxfTimestamp : pxfAlpha);
    QCOMPARE(int(fields[1].px_ftype), pxfAlpha);
    // PTip, a VARCHAR(20), becomes an Alpha field of length 20.
    QCOMPARE(fields[1].px_flen, 20);
    pxval_t **record = PX_retrieve_record(px, 0);
    QVERIFY(record);
    if (modern) {
        // The string is allocated by pxlib, so it is freed through px->free.
        char *when = PX_timestamp2string(px, record[0]->value.dval, "Y-m-d H:i:s");
        QCOMPARE(QString(when), QString("2026-12-11 10:15:30"));
        px->free(px, when);
    } else {
        QCOMPARE(QByteArray(record[0]->value.str.val, record[0]->value.str.len).left(23), QByteArray("2026-12-11T10:15:30.000"));
    }
    QCOMPARE(QByteArray(record[1]->value.str.val, record[1]->value.str.len).left(7), QByteArray("\x91\x9d\x8e-101"));
    // Only the first seven bytes are compared, because an Alpha value is padded to its field
    // length.
    QCOMPARE(base::dos::decode(QByteArray(record[3]->value.str.val).left(7)), QString("Класс 1"));
    freeRecord(px, record);
    PX_close(px);
    PX_delete(px);

    px = PX_new();
    QCOMPARE(PX_open_file(px, QFile::encodeName(meters).constData()), 0);
    QCOMPARE(PX_get_num_records(px), 2);
    fields = PX_get_fields(px);
    QCOMPARE(QString(fields[0].px_fname), QString("PPositionStend"));
    // An INTEGER column becomes Long where that type exists and Number in 3.x and 4.x. numberOf
    // reads either one.
    QCOMPARE(int(fields[0].px_ftype), modern ? pxfLong : pxfNumber); // INTEGER
    QCOMPARE(int(fields[3].px_ftype), pxfShort);                    // TINYINT
    // Record 1 is the second meter, at position 2.
    record = PX_retrieve_record(px, 1);
    QVERIFY(record);
    QCOMPARE(numberOf(record[1]), 2.0);                                 // position
    QCOMPARE(QByteArray(record[2]->value.str.val).left(5), QByteArray("\xfc" "0002")); // №0002
    QCOMPARE(numberOf(record[3]), 1.0);                                 // sensitivity passed
    QVERIFY(record[4]->isnull);                                         // creep not written
    freeRecord(px, record);
    PX_close(px);
    PX_delete(px);
}

void TstExport::tableFilesAreNamedAfterTheChosenFile_data()
{
    QTest::addColumn<ExportTarget>("target");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("file");
    // exportFile only builds a name, so the /x paths are never touched.
    QTest::newRow("database without extension") << ExportTarget::Database << "/x/types" << "/x/types.db";
    QTest::newRow("database with one") << ExportTarget::Database << "/x/types.sqlite" << "/x/types.sqlite";
    QTest::newRow("workbook") << ExportTarget::Workbook << "/x/book" << "/x/book.xlsx";
    QTest::newRow("dBASE without extension") << ExportTarget::DBase4 << "/x/tip" << "/x/tip.dbf";
    QTest::newRow("dBASE in capitals") << ExportTarget::DBase3 << "/x/TIP.DBF" << "/x/TIP.DBF";
    // A missing or foreign extension is replaced by the target's own: tip.txt becomes tip.dbf. A
    // .dbf in capitals is kept as written, and a Paradox table also gets .db.
    QTest::newRow("dBASE named otherwise") << ExportTarget::DBase3 << "/x/tip.txt" << "/x/tip.dbf";
    QTest::newRow("Paradox") << ExportTarget::Paradox7 << "/x/tip" << "/x/tip.db";
}

void TstExport::tableFilesAreNamedAfterTheChosenFile()
{
    QFETCH(ExportTarget, target);
    QFETCH(QString, chosen);
    QFETCH(QString, file);
    QCOMPARE(base::exportFile(target, chosen), file);
}

void TstExport::tableFileThatExistsIsRefused()
{
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    QVERIFY(w.enter(w.child<base::TFTip>().DBTip));
    // Through the dialog: the name "tip" chosen in a folder makes tip.dbf there, no panel.
    QDir().mkpath(w.out(""));
    w.chooseFile(w.out("tip"), filterOf(ExportTarget::DBase4));
    w.main().AExport->trigger();
    // A dBASE export asks for no table name and leaves the .cpg beside the .dbf.
    QCOMPARE(filesIn(w.out("")), (QStringList{"tip.cpg", "tip.dbf"}));
    const QByteArray before = fileBytes(w.out("tip.dbf"));
    // Choosing the existing tip.dbf, even for the other dBASE level, is refused with the native
    // path in the message, and the file keeps its bytes.
    w.chooseFile(w.out("tip.dbf"), filterOf(ExportTarget::DBase3));
    w.main().AExport->trigger();
    QCOMPARE(w.prompts.lastText(),
             QString("Экспорт не выполнен: Таблица \"tip\" уже существует: %1").arg(QDir::toNativeSeparators(w.out("tip.dbf"))));
    QCOMPARE(fileBytes(w.out("tip.dbf")), before);
    // Given the same path with a Paradox target, exportTo also reports that the table tip exists.
    // Only the start of the message is fixed.
    QCOMPARE(base::exportTo(w.db(), typesSource(), ExportTarget::Paradox5, w.out("tip.dbf"), {}).left(17),
             QString("Таблица \"tip\" уже"));
}

void TstExport::workbookSheets()
{
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    const QString book = w.dir.filePath("book.xlsx");
    QCOMPARE(base::exportTo(w.db(), typesSource(), ExportTarget::Workbook, book, "Типы"), QString());
    // Taken now for the direct exports further down, which must not depend on later grid moves.
    const ExportSource runs = *base::exportSourceOf(w.dm(), *w.child<base::TFArchiv>().DBTest);

    // A second sheet through the dialogs: the panel lists the sheet already there.
    QVERIFY(w.enter(w.child<base::TFArchiv>().DBTest));
    QString caption;
    QStringList listed;
    w.chooseFile(book, filterOf(ExportTarget::Workbook));
    w.prompts.onDialog([&](QDialog &d) {
        caption = d.findChild<QLabel *>("LTables")->text();
        auto *list = d.findChild<QListWidget *>("ListBoxTable");
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        d.findChild<QLineEdit *>("ETable")->setText("Архив");
        return true;
    });
    w.main().AExport->trigger();
    // For a workbook, the panel captions its list with the book's file name and lists the sheets
    // already in it.
    QCOMPARE(caption, QString("Таблицы книги \"book.xlsx\""));
    QCOMPARE(listed, QStringList{"Типы"});

    // Gives the book's sheets, with cells keyed by reference, and its defined names. Each cell is
    // an array holding the value first and its type second, n for a number.
    const QJsonObject dump = fixtures::dumpWorkbook(book);
    QVERIFY2(!dump.contains("error"), qPrintable(dump.value("error").toString()));
    const QJsonObject sheets = dump.value("sheets").toObject();
    QCOMPARE(sheets.keys().size(), 2);
    const QJsonObject types = sheets.value("Типы").toObject().value("cells").toObject();
    // Row 1 holds the column names and data starts at row 2: C2 is the first type's maker, and K2
    // its PCenaDel 0.01 stored as a number.
    QCOMPARE(types.value("A1").toArray().at(0).toString(), QString("PTip"));
    QCOMPARE(types.value("C2").toArray().at(0).toString(), QString("Опытный приборный завод"));
    QCOMPARE(types.value("K2").toArray().at(0).toDouble(), 0.01);
    QCOMPARE(types.value("K2").toArray().at(1).toString(), QString("n"));
    // A4 is the third type's name.
    QCOMPARE(types.value("A4").toArray().at(0).toString(), QString("СЭБ-2"));
    const QJsonObject archive = sheets.value("Архив").toObject().value("cells").toObject();
    QCOMPARE(archive.value("A1").toArray().at(0).toString(), QString("PDate"));
    QCOMPARE(archive.value("A2").toArray().at(0).toString(), QString("2026-12-11 10:15:30")); // a date
    QCOMPARE(archive.value("D2").toArray().at(0).toString(), QString("Класс 1"));

    // The name of a sheet there, or one a workbook cannot take, changes nothing.
    const QByteArray before = fileBytes(book);
    // Sheet names are compared without regard to case, so архив is refused because Архив exists.
    QCOMPARE(base::exportTo(w.db(), runs, ExportTarget::Workbook, book, "архив"),
             QString("Лист \"архив\" уже есть в книге %1").arg(QDir::toNativeSeparators(book)));
    // Brackets are not allowed in sheet names, so Архив [1] is refused with a message that names
    // it.
    QCOMPARE(base::exportTo(w.db(), runs, ExportTarget::Workbook, book, "Архив [1]").left(24), QString("Имя листа \"Архив [1]\" со"));
    QCOMPARE(fileBytes(book), before);

    // A workbook made elsewhere keeps its sheets and names: the protocol template.
    const QString protocol = w.dir.filePath("protocol.xlsx");
    QVERIFY(QFile::copy(QStringLiteral(TK710_BIN_DIR "/GReport.xlsx"), protocol));
    const QJsonObject original = fixtures::dumpWorkbook(protocol);
    QCOMPARE(base::exportTo(w.db(), runs, ExportTarget::Workbook, protocol, "Архив"), QString());
    const QJsonObject extended = fixtures::dumpWorkbook(protocol);
    QVERIFY2(!extended.contains("error"), qPrintable(extended.value("error").toString()));
    // Defined names and every sheet already there compare equal after the export.
    QCOMPARE(extended.value("names"), original.value("names"));
    const QJsonObject before2 = original.value("sheets").toObject(), after2 = extended.value("sheets").toObject();
    for (const QString &sheet : before2.keys())
        QCOMPARE(after2.value(sheet), before2.value(sheet));
    // Exactly one sheet is added.
    QCOMPARE(after2.keys().size(), before2.keys().size() + 1);
    QCOMPARE(after2.value("Архив").toObject().value("cells").toObject().value("B2").toArray().at(0).toString(), QString("СЭО-101"));
}

void TstExport::failuresNameTheCauseAndLeaveNothing()
{
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    QVERIFY(w.enter(w.child<base::TFTip>().DBTip));
    // A file that is not of the chosen kind is named so, and left as it was.
    const QString text = w.dir.filePath("notes.txt");
    {
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("не база данных");
    }
    w.chooseFile(text, filterOf(ExportTarget::Database));
    w.main().AExport->trigger();
    // SQLite's own words follow the program's wording for the database. The workbook message names
    // the file instead.
    QCOMPARE(w.prompts.lastText(), QString("Экспорт не выполнен: Файл не является базой данных (file is not a database)"));
    w.chooseFile(text, filterOf(ExportTarget::Workbook));
    w.main().AExport->trigger();
    QCOMPARE(w.prompts.lastText(),
             QString("Экспорт не выполнен: Файл %1 не является книгой .xlsx").arg(QDir::toNativeSeparators(text)));
    // The text file keeps its content after both attempts.
    QCOMPARE(fileBytes(text), QByteArray("не база данных"));

    // A statement the engine refuses: its words, and no file.
    const ExportSource broken{"Select PNoSuchColumn ", " from TTip ", {}};
    // exportFile gives each target its own file name. The refused statement gives the same message
    // for all four targets, and it differs only between SQLite and the server, whose message shows
    // the column in lower case.
    for (ExportTarget t : {ExportTarget::Database, ExportTarget::DBase3, ExportTarget::Paradox7, ExportTarget::Workbook})
        QCOMPARE(base::exportTo(w.db(), broken, t, base::exportFile(t, w.dir.filePath("broken")), "Т"),
                 fixtures::archiveOnServer() ? QString("Нет такого поля (column \"pnosuchcolumn\" does not exist)")
                                             : QString("Нет такого поля (no such column: PNoSuchColumn)"));
    // A folder that does not exist.
    QVERIFY(base::exportTo(w.db(), typesSource(), ExportTarget::DBase3, w.dir.filePath("none/tip.dbf"), {})
                .startsWith("Файл"));
    // A text the DOS code page has no place for.
    QSqlQuery q(w.db());
    QVERIFY(q.exec("UPDATE TTip SET PMaker = 'Завод ±' WHERE PIdentificator = '02'"));
    // Unlike the typographic signs tested further down, ± has no near form, so the export fails
    // instead of writing a substitute. The same holds for Paradox and dBASE.
    QCOMPARE(base::exportTo(w.db(), typesSource(), ExportTarget::Paradox4, w.dir.filePath("tip.db"), {}),
             QString("Знак \"±\" поля PMaker нельзя записать в кодовой странице 866"));
    QCOMPARE(base::exportTo(w.db(), typesSource(), ExportTarget::DBase4, w.dir.filePath("tip.dbf"), {}),
             QString("Знак \"±\" поля PMaker нельзя записать в кодовой странице 866"));
    // No file from a failed export may remain, and neither may a hidden file starting with a dot.
    for (const QString &f : filesIn(w.dir.path()))
        QVERIFY2(!f.startsWith("broken") && !f.startsWith("tip") && !f.startsWith("."), qPrintable(f));
}

void TstExport::fullDiskKeepsTheTargetAsItWas()
{
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    const QString book = w.dir.filePath("book.xlsx");
    QCOMPARE(base::exportTo(w.db(), typesSource(), ExportTarget::Workbook, book, "Типы"), QString());
    const QByteArray before = fileBytes(book);
    const QString table = w.dir.filePath("tip.dbf");
    // The workbook gets a further sheet, Ещё, in a book that already exists; the dBASE table is
    // new. Each export runs under underFileSizeLimit, so the write runs out of room.
    for (const auto &[target, file] : {std::pair{ExportTarget::Workbook, book}, std::pair{ExportTarget::DBase4, table}}) {
        // Checked inside the loop, so where a full disk cannot be simulated the case is skipped
        // before either export.
        if (const QString why = fixtures::fullDiskUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString told = fixtures::underFileSizeLimit(512, [&, t = target, f = file] {
            return base::exportTo(w.db(), typesSource(), t, f, "Ещё");
        });
        // The message names the file in native form, followed by the cause.
        QVERIFY2(told.startsWith("Файл " + QDir::toNativeSeparators(file) + " не записан: Недостаточно места на диске"),
                 qPrintable(told));
    }
    // The failed write leaves the earlier book byte for byte.
    QCOMPARE(fileBytes(book), before);
    for (const QString &f : filesIn(w.dir.path()))
        QVERIFY2(!f.startsWith("tip") && !f.startsWith("."), qPrintable(f));
}

void TstExport::codePage866IsTheStandardOne()
{
    // The table of the DOS code page against the system's converter, where it has one. Its
    // IBM variant moves a few control characters about; the printable ones are compared.
    QStringDecoder ibm866("IBM866");
    if (!ibm866.isValid())
        QSKIP("no converter of code page 866 on this system");
    QByteArray printable;
    // Every byte from 0x20 to 0xFF except 0x7F, which makes 223 bytes.
    for (int b = 0x20; b < 256; ++b)
        if (b != 0x7F)
            printable.append(char(b));
    const QString text = ibm866.decode(printable);
    // decode must match the system's table, and encode must give back exactly these bytes, so
    // printable text survives the round trip both ways.
    QCOMPARE(base::dos::decode(printable), text);
    QCOMPARE(base::dos::encode(text), std::optional<QByteArray>(printable));
}

void TstExport::typographicSignsTakeTheirNearForm_data()
{
    QTest::addColumn<ExportTarget>("target");
    QTest::newRow("dBASE IV") << ExportTarget::DBase4;
    QTest::newRow("Paradox 3.x") << ExportTarget::Paradox3;
    QTest::newRow("Paradox 7.x") << ExportTarget::Paradox7;
}

void TstExport::typographicSignsTakeTheirNearForm()
{
    QFETCH(ExportTarget, target);
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    // Two values of the first type: the maker, and a name that fits its VARCHAR(20) as
    // characters but takes 21 places in code page 866.
    QVERIFY(QSqlQuery(w.db()).exec("UPDATE TTip SET PMaker = 'ООО «Опытный завод» — №1…', PTip = 'Счётчик СЭБ-2 ред.…' "
                                   "WHERE PIndex = (SELECT MIN(PIndex) FROM TTip)"));
    QVERIFY(w.enter(w.child<base::TFTip>().DBTip));
    QDir().mkpath(w.out(""));
    w.chooseFile(w.out("tip"), filterOf(target));
    w.main().AExport->trigger();
    // The count is of values, not of signs. The maker has four replaced signs and the name one,
    // yet each value counts once, which gives 2.
    QCOMPARE(w.prompts.lastText(), QString("Экспорт выполнен. Значений с заменёнными знаками: 2 (знаки, которых нет в кодировке "
                                           "DOS 866, записаны ближайшими: «» как \"\", — как -, … как ...)"));

    // The changed type's row, wherever the engine lists it (the server lists a changed row last).
    QByteArray name, maker;
    // name and maker stay empty if no row's name starts with Счётчик, which makes the comparisons
    // below fail.
    const auto take = [&](const QByteArray &rowName, const QByteArray &rowMaker) {
        if (base::dos::decode(rowName).startsWith(QString("Счётчик")))
            std::tie(name, maker) = std::pair(rowName, rowMaker);
    };
    if (target == ExportTarget::DBase4) {
        DBFHandle dbf = DBFOpen(QFile::encodeName(w.out("tip.dbf")).constData(), "rb");
        QVERIFY(dbf);
        for (int r = 0; r < DBFGetRecordCount(dbf); ++r)
            take(DBFReadStringAttribute(dbf, r, 0), DBFReadStringAttribute(dbf, r, 2));
        DBFClose(dbf);
    } else {
        pxdoc_t *px = PX_new();
        QCOMPARE(PX_open_file(px, QFile::encodeName(w.out("tip.db")).constData()), 0);
        for (int r = 0; r < PX_get_num_records(px); ++r) {
            pxval_t **record = PX_retrieve_record(px, r);
            QVERIFY(record);
            take(QByteArray(record[0]->value.str.val, record[0]->value.str.len),
                 QByteArray(record[2]->value.str.val, record[2]->value.str.len));
            freeRecord(px, record);
        }
        PX_close(px);
        PX_delete(px);
    }
    // The name has 19 characters and … is written as three dots, so it takes 21 bytes. The whole
    // of it must come back, padded.
    QCOMPARE(base::dos::decode(name).trimmed(), QString("Счётчик СЭБ-2 ред...."));
    QCOMPARE(base::dos::decode(maker).trimmed(), QString("ООО \"Опытный завод\" - №1..."));
    QVERIFY(maker.contains('\xfc')); // № is in the code page itself

    // A plain export says nothing.
    const int shown = int(w.prompts.texts().size());
    QVERIFY(QSqlQuery(w.db()).exec("UPDATE TTip SET PMaker = 'Завод', PTip = 'СЭБ-2' WHERE PIndex = (SELECT MIN(PIndex) FROM TTip)"));
    w.chooseFile(w.out("plain"), filterOf(target));
    w.main().AExport->trigger();
    QCOMPARE(int(w.prompts.texts().size()), shown + 1); // the file dialog only
}

void TstExport::oldParadoxBlocksHoldARow_data()
{
    QTest::addColumn<ExportTarget>("target");
    QTest::addColumn<int>("wideColumns"); ///< 250 bytes each, beside the 20 of PTip
    QTest::addColumn<int>("blockKb");     ///< 0: refused
    // A row takes 20 + 250 × wideColumns bytes. 270 is expected in a 1 KB block, 1270 in 2 KB and
    // 3770 in 4 KB. 4020 is over the 4000 bytes of 3.x and 4.x, while 7.x is expected to use 16
    // KB.
    QTest::newRow("3.x, 270 bytes") << ExportTarget::Paradox3 << 1 << 1;
    QTest::newRow("4.x, 1270 bytes") << ExportTarget::Paradox4 << 5 << 2;
    QTest::newRow("4.x, 3770 bytes") << ExportTarget::Paradox4 << 15 << 4;
    QTest::newRow("3.x, 4020 bytes") << ExportTarget::Paradox3 << 16 << 0;
    QTest::newRow("7.x, 4020 bytes") << ExportTarget::Paradox7 << 16 << 16;
}

void TstExport::oldParadoxBlocksHoldARow()
{
    QFETCH(ExportTarget, target);
    QFETCH(int, wideColumns);
    QFETCH(int, blockKb);
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    QString select = "Select PTip";
    // Each wide column pads PIdentificator to 250 characters with the engine's own padding
    // function, named W0, W1 and so on.
    for (int i = 0; i < wideColumns; ++i)
        select += QString(fixtures::archiveOnServer() ? ", rpad(PIdentificator, 250) AS W%1"
                                                      : ", printf('%-250s', PIdentificator) AS W%1")
                      .arg(i); // ASCII: 250 bytes
    const ExportSource wide{select + ' ', " from TTip ", {}};
    const QString file = w.dir.filePath("wide.db");
    // Uses the file name as given, with no table name.
    const QString told = base::exportTo(w.db(), wide, target, file, {});
    if (blockKb == 0) {
        QCOMPARE(told, QString("Строка таблицы занимает 4020 байт, а Paradox 3.x и 4.x вмещают не больше 4000: "
                               "выберите Paradox 5.x или 7.x"));
        // A refused table leaves no file.
        QVERIFY(!QFileInfo::exists(file));
        return;
    }
    QCOMPARE(told, QString());
    pxdoc_t *px = PX_new();
    QCOMPARE(PX_open_file(px, QFile::encodeName(file).constData()), 0);
    float value = 0;
    PX_get_value(px, "maxtablesize", &value);
    QCOMPARE(int(value), blockKb);
    float headerSize = 0, blocks = 0;
    PX_get_value(px, "headersize", &headerSize);
    PX_get_value(px, "numblocks", &blocks);
    // The file must be exactly its header plus whole blocks of the chosen size; for 2 KB that is
    // headersize + numblocks × 2048.
    QCOMPARE(QFileInfo(file).size(), qint64(headerSize) + qint64(blocks) * blockKb * 1024);
    QCOMPARE(PX_get_num_records(px), 3);
    for (int r = 0; r < 3; ++r) {
        pxval_t **record = PX_retrieve_record(px, r);
        QVERIFY(record);
        // PTip is field 0, so field wideColumns is the last wide column.
        const QByteArray last(record[wideColumns]->value.str.val, record[wideColumns]->value.str.len);
        QCOMPARE(last, sourceRows(w.db(), wide).at(r).at(wideColumns).toByteArray());
        QCOMPARE(int(last.size()), 250);
        freeRecord(px, record);
    }
    PX_close(px);
    PX_delete(px);
}

void TstExport::libreOfficeReadsTheDBaseTable()
{
    // LibreOffice Calc takes the code page of a dBASE table from neither its language driver
    // byte nor its .cpg: it is chosen when the table is opened (code page 850 when none is),
    // as this conversion chooses 866. Run where LibreOffice is installed; CI has none.
    QString soffice = QStandardPaths::findExecutable("soffice");
    // A fixed install path is tried when soffice is not on the search path.
    if (soffice.isEmpty() && QFileInfo::exists("/usr/lib/libreoffice/program/soffice"))
        soffice = "/usr/lib/libreoffice/program/soffice";
    if (soffice.isEmpty())
        QSKIP("LibreOffice is not installed");
    // Symlinks are resolved, so the driver library is looked for beside the real program.
    const QDir program = QFileInfo(QFileInfo(soffice).canonicalFilePath()).dir();
    if (!program.exists("libdbaselo.so") && !program.exists("dbaselo.dll"))
        QSKIP("LibreOffice has no dBASE driver here");
    ExportWindow w;
    QVERIFY(w.startWithArchive());
    const QString file = w.dir.filePath("tip.dbf");
    QCOMPARE(base::exportTo(w.db(), typesSource(), ExportTarget::DBase3, file, {}), QString());

    QProcess office;
    // The user profile is kept inside the test directory. The CSV options 44 and 34 are the ASCII
    // comma and double quote, and 76 asks for UTF-8, which is how the output is read.
    office.start(soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(w.dir.filePath("office")).toString(), "--headless",
                           "--norestore", "--infilter=dBase:30", // 30: LibreOffice's number of code page 866
                           "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", w.dir.filePath("csv"), file});
    // The case fails if the conversion has not finished within 120000 ms.
    QVERIFY(office.waitForFinished(120000));
    const QString csv = QString::fromUtf8(fileBytes(w.dir.filePath("csv/tip.csv")));
    QVERIFY2(csv.contains("Опытный приборный завод"), qPrintable(csv + office.readAllStandardError()));
    QVERIFY2(csv.contains("СЭБ-2"), qPrintable(csv));
}

// Supplies main, which creates the application object the widget tests need and runs every slot.
QTEST_MAIN(TstExport)
#include "tst_export.moc"
