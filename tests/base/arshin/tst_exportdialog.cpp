// "Выгрузка в ФГИС «Аршин»…" from the archive: the entry in "Даные", the dialog filled in from
// the lab's data and the last folder, the runs it takes (the archive's current run, the runs
// picked, or a period), refusals named in one box with the dialog left open and nothing
// written, the files and the summary of an export, and "Только не выгруженные ранее". Driven
// through the captions with scripted prompts.
//
// Every test seeds the archive of a demo database as the controller writes it, of a type that
// has its register number and interval:
//   run A (11 Dec 2026) — "1001" fit, "1002" unfit, a meter without a number (fit)
//   run B (14 Dec 2026) — "2001" fit
#include "ArshinFixture.h"

#include "arshin/ArshinExport.h"
#include "arshin/LabData.h"
#include "arshin/TypeRegister.h"
#include "base/archive/TFArchiv.h"
#include "base/data/ReadDataSet.h"
#include "base/shell/HelpWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTextBrowser>

using namespace arshinTest;
namespace caption = arshin::caption;
using arshin::SkipReason;

namespace {

// The caption that each refusal box must carry; refusalsAreNamedAndNothingIsWritten checks it on
// both boxes.
const QString Title = QStringLiteral("Выгрузка в ФГИС «Аршин»");

// The lab's data stored before every test, with the owner left empty.
// whatTheDialogSetsGoesIntoTheFile compares the stored data with this afterwards, to show that
// edits made in the dialog are not kept.
arshin::LabData lab()
{
    arshin::LabData d;
    d.signCipher = QStringLiteral("ГКЛ");
    d.docTitle = QStringLiteral("МП 101-26");
    d.etalonNumber = QStringLiteral("3.1.ZZZ.0001.2026");
    d.metrologist = QStringLiteral("Иванов И. И.");
    d.conditions = {QStringLiteral("22 °C"), QStringLiteral("100,2 кПа"), QStringLiteral("55 %"), QString()};
    return d; // the owner a private person, the mark in the passport
}

// A started, logged-in window with the archive browser in front and two runs seeded. The fields
// are built in declaration order, so ready must stay before a: when the start fails, a is null,
// the constructor returns early, and each test stops at QVERIFY(e.ready).
struct Archive
{
    fixtures::BaseWindow w;
    bool ready = w.startAndLogin();
    base::TFArchiv *a = ready ? &w.child<base::TFArchiv>() : nullptr;
    QString folder = w.dir.filePath(QStringLiteral("Аршин"));
    // The PIndex keys of the two TMeasure rows, used to locate or select the runs in the measure
    // dataset.
    qlonglong runA = 0, runB = 0;

    Archive()
    {
        if (!ready)
            return;
        // The folder exists before any dialog opens, so the file dialog can pick it and files()
        // can list it.
        QDir().mkpath(folder);
        // Both runs use the first type and the first test of the demo database.
        const QVariant type = w.scalar("SELECT MIN(PIndex) FROM TTip");
        const QVariant test = w.scalar("SELECT MIN(PIndex) FROM TTest");
        QSqlDatabase db = w.dm().database();
        // The type gets a register number and interval 16 with an empty third field; write returns
        // an empty string when it accepts them.
        QCOMPARE(arshin::typeRegister::write(db, type.toLongLong(), {"52425-13", 16, ""}), QString());
        // The second value of each pair goes into PTotal; 1 and 2 match "fit" and "unfit" in the
        // run list above.
        runA = addRun("2026-12-11T10:00:00.000", type, test, {{"1001", 1}, {"1002", 2}, {"", 1}});
        runB = addRun("2026-12-14T09:00:00.000", type, test, {{"2001", 1}});
        // The dialog fills itself from these stored settings; the refusal test overwrites them
        // with an empty LabData.
        QVERIFY(lab().store(w.main().RegSettings()));
        // The refresh makes the inserted runs appear in the grid. The prompts of the start are
        // then cleared, so boxes() sees only what the export shows.
        w.main().ARefrech->trigger();
        w.main().mdiArea()->setActiveSubWindow(a);
        a->showMaximized();
        w.prompts.clear();
    }

    qlonglong addRun(const QString &date, const QVariant &type, const QVariant &test,
                     const QList<std::pair<QString, int>> &meters) const
    {
        // The new run's key comes from lastInsertId of the insert.
        const qlonglong run = w.run("INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES (?, ?, ?)",
                                    {date, type, test})
                                  .lastInsertId()
                                  .toLongLong();
        // Every meter sits on stand 1; the channel position counts up from 1, so run A uses 1, 2
        // and 3.
        int position = 0;
        for (const auto &[number, total] : meters)
            w.run("INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber, PTotal) VALUES (?, 1, ?, ?, ?)",
                  {run, ++position, number, total});
        return run;
    }

    /// The export dialog opened from "Даные", `script` run on it; true when it closed with OK.
    bool exportWith(std::function<bool(QDialog &)> script)
    {
        // The script's answer is both recorded and returned to the prompts. accepted is read right
        // after trigger, so this relies on the dialog being run inside the trigger.
        bool accepted = false;
        w.prompts.onDialog([&](QDialog &dialog) {
            accepted = script(dialog);
            return accepted;
        });
        w.main().AArshin->trigger();
        return accepted;
    }
    QStringList files() const
    {
        // The *.xml files in the folder, sorted by name, as absolute paths; comparing two calls
        // shows whether an export wrote anything.
        QStringList paths;
        for (const QString &name : QDir(folder).entryList({"*.xml"}, QDir::Files, QDir::Name))
            paths << QDir(folder).absoluteFilePath(name);
        return paths;
    }
    // One row per meter exported: each fit or unfit meter adds one, skipped meters add none.
    int recorded() const { return w.scalar("SELECT COUNT(*) FROM TArshinExport").toInt(); }
    /// The messages shown after the dialog, as "icon: text".
    QStringList boxes() const
    {
        // Only message boxes are kept; the dialogs themselves are left out. The icon is written as
        // a number so the result can be compared with box().
        QStringList out;
        for (const ScriptedPrompts::Shown &s : w.prompts.shown())
            if (s.kind == ScriptedPrompts::Shown::Message)
                out << QString::number(int(s.icon)) + ": " + s.text;
        return out;
    }
};

/// OK pressed; true when the dialog closed with it.
bool pressOk(QDialog &dialog)
{
    // The result of click is not checked: if OK is missing or disabled, the result is not Accepted
    // and this returns false.
    click(dialog, "OK");
    return dialog.result() == QDialog::Accepted;
}

// The same "icon: text" form that boxes() produces.
QString box(Prompts::Icon icon, const QString &text)
{
    return QString::number(int(icon)) + ": " + text;
}

} // namespace

class TstExportDialog : public QObject
{
    Q_OBJECT
private slots:
    void entryIsInTheDataMenuWhileTheArchiveIsThere();
    void exportsTheRunsChosen_data();
    void exportsTheRunsChosen();
    void whatTheDialogSetsGoesIntoTheFile();
    void secondExportLeavesOutWhatWentBefore();
    void refusalsAreNamedAndNothingIsWritten_data();
    void refusalsAreNamedAndNothingIsWritten();
    void f1InEitherDialogShowsTheRegistersPage();
};

void TstExportDialog::entryIsInTheDataMenuWhileTheArchiveIsThere()
{
    fixtures::BaseWindow w;
    QVERIFY(w.start());
    QAction *entry = w.main().findChild<QAction *>("AArshin");
    QVERIFY(entry);
    QCOMPARE(entry->text(), QString("Выгрузка в ФГИС «Аршин»…"));
    QVERIFY(w.main().MData->actions().contains(entry));
    QVERIFY(entry->isEnabled());

    // Without the archive browser there are no runs to choose from.
    base::TFExpert bare(w.prompts, w.main().RegSettings());
    QVERIFY(!bare.AArshin->isEnabled());
    bare.AArshin->trigger(); // nothing opens
    QCOMPARE(w.prompts.shown().size(), 0);
}

// Worked rows: "runs picked" takes A and B, so 1001 and 2001 are fit (2), 1002 is unfit (1), and
// the meter without a number is skipped (1). 01.12–12.12 covers only run A (11 Dec). November
// covers no run, so it yields zeros and no file.
void TstExportDialog::exportsTheRunsChosen_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<int>("fit");
    QTest::addColumn<int>("unfit");
    QTest::addColumn<int>("noSerial");
    QTest::newRow("current run") << "current" << 1 << 1 << 1;
    QTest::newRow("runs picked") << "picked" << 2 << 1 << 1;
    QTest::newRow("period with run A") << "period 01.12.2026 12.12.2026" << 1 << 1 << 1;
    QTest::newRow("period with both") << "period 11.12.2026 14.12.2026" << 2 << 1 << 1;
    QTest::newRow("period without runs") << "period 01.11.2026 30.11.2026" << 0 << 0 << 0;
}

void TstExportDialog::exportsTheRunsChosen()
{
    QFETCH(QString, scope);
    QFETCH(int, fit);
    QFETCH(int, unfit);
    QFETCH(int, noSerial);
    Archive e;
    QVERIFY(e.ready);
    base::DBGrid *runs = e.a->DBTest;
    base::ReadDataSet *measure = e.w.dm().ADOMeasure;
    // Run A is made the current run; "current" exports it, and "Выбранные прогоны" must come up
    // checked.
    QVERIFY(measure->locate("PIndex", e.runA));
    // Each run is selected at the grid row that find reports for its key in the measure dataset.
    if (scope == "picked")
        for (qlonglong run : {e.runA, e.runB})
            runs->selectionModel()->select(runs->model()->index(measure->find("PIndex", run), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);

    const bool accepted = e.exportWith([&](QDialog &dialog) {
        // QVERIFY returns void, so the checks run in an immediately invoked void lambda. A failed
        // check ends only that lambda, and OK is still pressed.
        [&] {
            auto *selected = named<QRadioButton>(dialog, "Выбранные прогоны");
            QVERIFY(selected->isEnabled() && selected->isChecked());
            if (scope.startsWith("period")) {
                // For example "period 01.12.2026 12.12.2026" splits into bounds[1] = "01.12.2026"
                // and bounds[2] = "12.12.2026".
                const QStringList bounds = scope.split(' ');
                QVERIFY(click(dialog, "Все прогоны за период"));
                named<QDateEdit>(dialog, "с")->setDate(QDate::fromString(bounds[1], "dd.MM.yyyy"));
                named<QDateEdit>(dialog, "по")->setDate(QDate::fromString(bounds[2], "dd.MM.yyyy"));
            }
            // The folder through "Обзор…", as the operator picks it.
            e.w.prompts.onDialog([&](QDialog &browse) {
                auto &files = static_cast<QFileDialog &>(browse);
                files.setDirectory(e.folder);
                files.selectFile(e.folder);
                return true;
            });
            QVERIFY(click(dialog, "Обзор…"));
            // The edit may show native separators, so they are converted before the comparison.
            QCOMPARE(QDir::fromNativeSeparators(named<QLineEdit>(dialog, "Папка")->text()), e.folder);
        }();
        return pressOk(dialog);
    });

    QVERIFY(accepted);
    // The expected summary's text() must equal the single information box. One file is expected
    // when anything was fit or unfit, and none otherwise.
    arshin::ExportSummary expected;
    expected.fit = fit;
    expected.unfit = unfit;
    expected.skipped[int(SkipReason::NoSerial)] = noSerial;
    expected.files = e.files();
    QCOMPARE(expected.files.size(), fit + unfit > 0 ? 1 : 0);
    QCOMPARE(e.boxes(), QStringList{box(Prompts::Icon::Information, expected.text())});
    QCOMPARE(e.recorded(), fit + unfit);
    // A finished export remembers the folder under eFolder.
    QCOMPARE(e.w.main().RegSettings().readString(arshin::LabData::Key, "eFolder", {}), e.folder);
}

void TstExportDialog::whatTheDialogSetsGoesIntoTheFile()
{
    Archive e;
    QVERIFY(e.ready);
    // With eFolder preset, the dialog's folder field comes filled, so the script never types it.
    e.w.main().RegSettings().writeString(arshin::LabData::Key, "eFolder", e.folder);
    QVERIFY(e.exportWith([&](QDialog &dialog) {
        [&] {
            // Filled in from the lab's data and the last folder.
            QVERIFY(named<QCheckBox>(dialog, arshin::PrivatePerson)->isChecked());
            QVERIFY(!named<QLineEdit>(dialog, caption::Owner)->isEnabled());
            QCOMPARE(named<QLineEdit>(dialog, caption::Temperature)->text(), QString("22 °C"));
            QVERIFY(named<QCheckBox>(dialog, "Знак поверки в паспорте")->isChecked());
            QVERIFY(!named<QCheckBox>(dialog, "Знак поверки на средстве измерений")->isChecked());
            QCOMPARE(QDir::fromNativeSeparators(named<QLineEdit>(dialog, "Папка")->text()), e.folder);

            // Clicking unchecks the private-person box, which enables the owner field for retype.
            QVERIFY(click(dialog, arshin::PrivatePerson));
            QVERIFY(retype(dialog, caption::Owner, "ООО «Энергосбыт»"));
            QVERIFY(retype(dialog, caption::Temperature, "21 °C"));
            QVERIFY(click(dialog, "Знак поверки на средстве измерений"));
            QVERIFY(retype(dialog, "Дополнительные сведения", "партия 12"));
            auto *kind = named<QComboBox>(dialog, "Вид поверки");
            kind->setCurrentIndex(kind->findText("Периодическая"));
        }();
        return pressOk(dialog);
    }));
    QCOMPARE(e.files().size(), 1);
    const QString xml = QString::fromUtf8(fixtures::fileBytes(e.files().first()));
    // Each fragment must appear in the written file, including the cipher taken from the stored
    // lab data.
    for (const char *part : {"ООО «Энергосбыт»", "21 °C", "партия 12", "type>2<", "signMi>true<", "ГКЛ"})
        QVERIFY2(xml.contains(QString::fromUtf8(part)), part);
    QVERIFY(!xml.contains(arshin::PrivatePerson));
    // Only this export: the lab's data stay as stored.
    QCOMPARE(arshin::LabData::load(e.w.main().RegSettings()), lab());
}

// With run A current, the first export records 2 meters and skips the one without a number. The
// second export finds both already exported: AlreadyExported 2, NoSerial 1, no new file, and still
// 2 rows.
void TstExportDialog::secondExportLeavesOutWhatWentBefore()
{
    Archive e;
    QVERIFY(e.ready);
    QVERIFY(e.w.dm().ADOMeasure->locate("PIndex", e.runA));
    const auto exportCurrent = [&] {
        return e.exportWith([&](QDialog &dialog) {
            [&] {
                QVERIFY(named<QCheckBox>(dialog, "Только не выгруженные ранее")->isChecked());
                // The folder is typed only when empty; on the second export it comes filled from
                // eFolder.
                if (named<QLineEdit>(dialog, "Папка")->text().isEmpty())
                    QVERIFY(retype(dialog, "Папка", QDir::toNativeSeparators(e.folder)));
            }();
            return pressOk(dialog);
        });
    };
    QVERIFY(exportCurrent());
    QCOMPARE(e.recorded(), 2);
    const QStringList first = e.files();
    // Cleared so that boxes() holds only the second export's summary.
    e.w.prompts.clear();

    QVERIFY(exportCurrent());
    arshin::ExportSummary expected;
    expected.skipped[int(SkipReason::NoSerial)] = 1;
    expected.skipped[int(SkipReason::AlreadyExported)] = 2;
    QCOMPARE(e.boxes(), QStringList{box(Prompts::Icon::Information, expected.text())});
    QCOMPARE(e.files(), first);
    QCOMPARE(e.recorded(), 2);
}

// A fault may name several words; "all at once" expects a single box that names all three.
void TstExportDialog::refusalsAreNamedAndNothingIsWritten_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("lab's data not filled in")
        << "lab" << QStringList{caption::SignCipher + ":", caption::DocTitle + ":", "меню «Настройки»"};
    QTest::newRow("no folder") << "folder" << QStringList{"Папка для файлов"};
    QTest::newRow("period backwards") << "period" << QStringList{"Начало периода"};
    QTest::newRow("owner emptied") << "owner" << QStringList{caption::Owner + ":"};
    QTest::newRow("all at once") << "lab folder period"
                                 << QStringList{caption::SignCipher + ":", "Папка для файлов", "Начало периода"};
}

void TstExportDialog::refusalsAreNamedAndNothingIsWritten()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, parts);
    Archive e;
    QVERIFY(e.ready);
    // An empty LabData is stored, so the cipher and document fields are missing.
    if (fault.contains("lab"))
        QVERIFY(arshin::LabData{}.store(e.w.main().RegSettings()));
    int oks = 0;
    const bool accepted = e.exportWith([&](QDialog &dialog) {
        [&] {
            if (!fault.contains("folder"))
                QVERIFY(retype(dialog, "Папка", e.folder));
            if (fault.contains("period")) {
                QVERIFY(click(dialog, "Все прогоны за период"));
                // A backward period, from 14 Dec to 1 Dec.
                named<QDateEdit>(dialog, "с")->setDate({2026, 12, 14});
                named<QDateEdit>(dialog, "по")->setDate({2026, 12, 1});
            }
            if (fault.contains("owner")) {
                QVERIFY(click(dialog, arshin::PrivatePerson));
                QVERIFY(retype(dialog, caption::Owner, ""));
            }
        }();
        // OK twice: the dialog stays and says it again.
        ++oks;
        if (pressOk(dialog))
            return true;
        ++oks;
        return pressOk(dialog);
    });
    QVERIFY(!accepted);
    QCOMPARE(oks, 2);
    const QList<ScriptedPrompts::Shown> shown = e.w.prompts.shown();
    // shown[0] is the dialog itself; shown[1] and shown[2] are the boxes for the two presses.
    QCOMPARE(shown.size(), 3); // the dialog and a box for each OK
    for (int i : {1, 2}) {
        QCOMPARE(shown[i].icon, Prompts::Icon::Error);
        QCOMPARE(shown[i].caption, Title);
        for (const QString &part : parts)
            QVERIFY2(shown[i].text.contains(part), qPrintable(shown[i].text));
    }
    QCOMPARE(e.files(), QStringList());
    QCOMPARE(e.recorded(), 0);
    // No folder is remembered, because nothing was exported.
    QVERIFY(!e.w.main().RegSettings().valueExists(arshin::LabData::Key, "eFolder"));
}

void TstExportDialog::f1InEitherDialogShowsTheRegistersPage()
{
    fixtures::BaseWindow w;
    // The help folder as the build puts it next to the programs.
    QVERIFY(QDir().mkpath(w.dir.filePath("help")));
    for (const QString &page : QDir(fixtures::programPath("help")).entryList(QDir::Files))
        QVERIFY(QFile::copy(fixtures::programPath("help/") + page, w.dir.filePath("help/") + page));
    QVERIFY(w.startAndLogin());
    base::HelpWindow &help = *w.main().helpWindow;
    // The export dialog and the lab's form, each checked in turn.
    for (QAction *entry : {w.main().AArshin, w.main().findChild<QAction *>("TBItemArshin")}) {
        // Hidden first, so isVisible proves that this entry's F1 opened it.
        help.hide();
        w.prompts.onDialog([&](QDialog &dialog) {
            auto *f1 = dialog.findChild<QAction *>("AHelpTopic");
            [&] {
                QVERIFY(f1);
                QCOMPARE(f1->shortcut(), QKeySequence(Qt::Key_F1));
            }();
            // When f1 is missing, the inner check has already failed, and the handler returns
            // without triggering it.
            if (f1)
                f1->trigger();
            return false;
        });
        entry->trigger();
        QVERIFY(help.isVisible());
        QCOMPARE(help.browser->source().fileName(), QString("arshin.html"));
        QCOMPARE(help.browser->documentTitle(), QString("Выгрузка в ФГИС «Аршин»"));
    }
}

QTEST_MAIN(TstExportDialog)
#include "tst_exportdialog.moc"
