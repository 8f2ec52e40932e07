// The group protocol as the operator makes it from the run window: one workbook per present
// stand from the working folder's GReport.xlsx into "Протоколы", numbered in turn with
// auto-increment, never overwriting an earlier protocol; a missing or damaged template is
// named in the message and the number stays. The workbooks are read back with openpyxl.
#include "bench/data/TFdataReport.h"
#include "bench/run/KorColorStringGrid.h"
#include "bench/run/TFNumber.h"
#include "bench/run/TFTest.h"
#include "common/ProtocolSettings.h"
#include "report/ProtocolTable.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/fixtures/ControllerWindow.h"
#include "tests/fixtures/WorkbookReader.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace bench;

namespace {

struct Bench : fixtures::ControllerWindow
{
    fixtures::UseWorkDir cwd{dir};
    int point = 0;

    Bench() : ControllerWindow(QStringLiteral("groupworkbooks"))
    {
        TFMain &m = open();
        reg.registry().writeString(ProtocolSettings::Key, QStringLiteral("openProtocol"), QStringLiteral("0"));
        dm->ApplyTypeFilter(dm->ADOTipF->find(QStringLiteral("PTip"), QStringLiteral("СЭО-101")));
        for (int n : {1, 2, 3}) {
            TStend &s = m.Stands[std::size_t(n)];
            s.Present = true;
            s.Tip = QStringLiteral("СЭО-101");
            s.Unom = 230;
            s.Inom = 5;
            s.Imax = 60;
            for (int p = 1; p <= 6; ++p)
                s.Channel[std::size_t(p)] = !(n == 1 && p == 3); // stand 1 has no meter at 3
        }
        m.Mode = 2;
        run().MapStands();
        run().SetupVerification();
        run().LayoutTestGrid();
        m.numberWindow->Layout(m.Stands, run().RowStand, 6);
        run().LayoutViewGrid();
        run().BReport->setEnabled(true); // as a stopped run leaves it

        TableDataSet &points = *dm->ADOTestBuf;
        point = points.value(points.find("PMode", 0), "PNumPoint1").toInt();
        run().PointHasData[std::size_t(point)] = 1;
        for (int n : {1, 2, 3}) {
            StandResults &r = m.Results[std::size_t(point)][std::size_t(n)];
            r.Mean[1] = 0.12 * n;
            r.Deviation[1] = 0.01;
        }
        dataReport->ENumProt->setText(QStringLiteral("7"));
        dataReport->CBAuto->setChecked(true);
    }
    TFTest &run() { return *main->runWindow; }
    void useTemplate(const QByteArray &bytes = {})
    {
        QFile::remove(dir.filePath("GReport.xlsx"));
        if (bytes.isNull())
            QVERIFY(QFile::copy(fixtures::programPath("GReport.xlsx"), dir.filePath("GReport.xlsx")));
        else {
            QFile f(dir.filePath("GReport.xlsx"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
    }
    /// "Групповой протокол в MSExcel" with every number typed: "S<stand>-<position>".
    void makeProtocol()
    {
        prompts.onDialog([](QDialog &d) {
            auto &number = dynamic_cast<TFNumber &>(d);
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 6; ++c)
                    if (number.isMeterCell(c, r))
                        number.GridNumber->CellProps(c, r).setCellText(QStringLiteral("S%1-%2").arg(r).arg(c));
            number.Button1->click();
            return number.result() == QDialog::Accepted;
        });
        run().BReport->click();
    }
    QStringList workbooks() const
    {
        return QDir(dir.filePath("Протоколы")).entryList({"*.xlsx"}, QDir::Files, QDir::Name);
    }
};

/// Every text of the sheet, for finding a value wherever the template put it.
QStringList texts(const fixtures::WorkbookCells &wb)
{
    QStringList t;
    for (const QVariant &v : wb.cells)
        t << v.toString();
    return t;
}

} // namespace

class TstGroupWorkbooks : public QObject
{
    Q_OBJECT
private slots:
    void oneWorkbookPerStandNumberedInTurn();
    void madeAgainNeverOverwrites();
    void brokenTemplate_data();
    void brokenTemplate();
    void numberThatCannotBeStoredStops();
    void fullDiskLeavesNoWorkbookAndKeepsTheNumber();
};

void TstGroupWorkbooks::oneWorkbookPerStandNumberedInTurn()
{
    Bench b;
    b.useTemplate();
    b.makeProtocol();
    QCOMPARE(b.prompts.shown().size(), 1); // the serial numbers window, nothing else
    const QStringList made = b.workbooks();
    QCOMPARE(made.size(), 3);
    QCOMPARE(b.dataReport->ENumProt->text(), QString("10"));
    QCOMPARE(b.reg.registry().readString(ProtocolSettings::Key, "enumProt", {}), QString("10"));

    for (int n = 1; n <= 3; ++n) {
        const QString name = QStringLiteral("Групповой протокол № %1, стенд %2.xlsx").arg(6 + n).arg(n);
        QVERIFY2(made.contains(name), qPrintable(made.join(", ")));
        const fixtures::WorkbookCells wb = fixtures::readWorkbook(b.dir.filePath("Протоколы/" + name));
        QVERIFY2(wb.error.isEmpty(), qPrintable(wb.error));
        const QStringList t = texts(wb);
        const QString title = QStringLiteral("ГРУППОВОЙ  ПРОТОКОЛ  ПОВЕРКИ  № %1  ОТ  ").arg(6 + n);
        QVERIFY2(std::any_of(t.cbegin(), t.cend(), [&](const QString &s) { return s.startsWith(title); }),
                 qPrintable(t.join(" | ")));
        QVERIFY(t.contains(QStringLiteral("Стенд №%1").arg(n)));
        QVERIFY(t.contains(QStringLiteral("№S%1-6").arg(n)));
        QVERIFY(wb.cells.values().contains(reports::errorValue(0.12 * n))); // the mean, a number
        QCOMPARE(t.contains(QStringLiteral("№S1-3")), false);
        QVERIFY(wb.cells.values().contains(QVariant(60))); // Imax as a number
    }
}

void TstGroupWorkbooks::madeAgainNeverOverwrites()
{
    Bench b;
    b.useTemplate();
    b.dataReport->CBAuto->setChecked(false);
    b.makeProtocol();
    b.makeProtocol();
    const QStringList made = b.workbooks();
    QCOMPARE(made.size(), 6);
    QVERIFY(made.contains("Групповой протокол № 7, стенд 2 (2).xlsx"));
    QCOMPARE(b.dataReport->ENumProt->text(), QString("7"));
}

void TstGroupWorkbooks::brokenTemplate_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("missing") << false << QByteArray();
    QTest::newRow("not a workbook") << true << QByteArray("this is not a zip file");
}

void TstGroupWorkbooks::brokenTemplate()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, bytes);
    Bench b;
    if (present)
        b.useTemplate(bytes);
    b.makeProtocol();
    QCOMPARE(b.prompts.shown().size(), 2);
    QVERIFY(b.prompts.lastText().startsWith("Групповой протокол не создан: "));
    QVERIFY2(b.prompts.lastText().contains("GReport.xlsx"), qPrintable(b.prompts.lastText()));
    QCOMPARE(b.workbooks(), QStringList());
    QCOMPARE(b.dataReport->ENumProt->text(), QString("7"));
}

// A raised number the registry does not take would come back at the next start: the
// operator is told at once, and no further workbook repeats a number.
void TstGroupWorkbooks::numberThatCannotBeStoredStops()
{
    Bench b;
    b.useTemplate();
    QVERIFY(QFile::setPermissions(b.reg.path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    b.makeProtocol();
    QFile::setPermissions(b.reg.path(), QFile::ReadOwner | QFile::WriteOwner);
    // The number is stored before its workbook is made: none goes out under a number the
    // next protocol would repeat.
    QCOMPARE(b.workbooks(), QStringList());
    QCOMPARE(b.dataReport->ENumProt->text(), QString("7"));
    QCOMPARE(b.prompts.shown().size(), 2);
    QVERIFY2(b.prompts.lastText().contains("номер протокола не увеличен: "), qPrintable(b.prompts.lastText()));
    QVERIFY(b.prompts.lastText().contains(b.reg.path()));
}

void TstGroupWorkbooks::fullDiskLeavesNoWorkbookAndKeepsTheNumber()
{
    Bench b;
    b.useTemplate();
    if (const QString why = fixtures::fullDiskUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QString told = fixtures::underFileSizeLimit(4096, [&b] {
        b.makeProtocol();
        return b.prompts.lastText();
    });
    QVERIFY2(told.startsWith("Групповой протокол не создан: Файл "), qPrintable(told));
    QVERIFY2(told.endsWith(": Недостаточно места на диске"), qPrintable(told));
    // No empty or short workbook, no temporary file, and the number that went out with none
    // is the next one's.
    QCOMPARE(b.workbooks(), QStringList());
    QCOMPARE(QDir(b.dir.filePath("Протоколы")).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(b.reg.registry().readString(ProtocolSettings::Key, "enumProt", {}), QString("7"));
}

QTEST_MAIN(TstGroupWorkbooks)
#include "tst_groupworkbooks.moc"
