// The error curves from the archive: the current meter's alone, or every meter of its stand
// in the current run, with the run named above them; saved as PDF and PNG.
#include "base/archive/ArchiveCurves.h"
#include "base/archive/TFArchiv.h"
#include "base/data/TDM.h"
#include "charts/ErrorChart.h"
#include "tests/base/archive/QueryFixture.h"
#include "tests/fixtures/PdfText.h"

#include <QImage>
#include <QPushButton>
#include <QTest>

class TstArchiveCurves : public QObject
{
    Q_OBJECT
private slots:
    void curvesOfAMeterAndOfItsStand();
    void nothingToDrawIsSaid();
};

void TstArchiveCurves::curvesOfAMeterAndOfItsStand()
{
    fixtures::QueryArchive f;
    QVERIFY(f.ready);
    base::TDM &dm = f.w.dm();
    QVERIFY(dm.Reconnect()); // the archive was filled after the lists were read
    QVERIFY(dm.ADOMeasure->locate("PIndex", f.runs[0]));
    QVERIFY(dm.ADOPosition->locate("PIndex", f.meters[1]));

    // Run 1, stand 1: meter "N1" at points 1 and 2, meter "N2" (chosen) at point 1 only.
    QList<charts::ResultRow> rows;
    QStringList header;
    QCOMPARE(base::readArchiveCurves(dm, base::CurvesOf::Meter, rows, header), QString());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].meter, QString("N2"));
    QCOMPARE(rows[0].error, std::optional(1.5));
    QCOMPARE(header.size(), 2);
    QVERIFY2(header[0].contains("СО-А") && header[0].contains("«Т1»"), qPrintable(header[0]));
    QCOMPARE(header[1], QString("Стенд №1, позиция 2, счетчик № N2"));

    base::TFArchiv &archive = f.w.child<base::TFArchiv>();
    QCOMPARE(archive.BStandCurves->accessibleName(), QString("Кривые погрешности стенда"));
    const QString pdf = f.w.dir.filePath("кривые.pdf"), png = f.w.dir.filePath("кривые.png");
    bool shown = false;
    f.w.prompts.onDialog([&](QDialog &d) {
        auto *window = qobject_cast<base::ArchiveCurves *>(&d);
        if (!window)
            return false;
        shown = true;
        const charts::ErrorCurves &curves = window->curves();
        [&] {
            QCOMPARE(curves.meters(), (QStringList{"N1", "N2"}));
            QCOMPARE(curves.points().size(), 2);
            QCOMPARE(curves.points()[0].label, QString("10 / 0.5 L"));
            QVERIFY(curves.outside(1, 0));   // 1.5 beyond ±1
            QVERIFY(!curves.anyOutside(0));  // 0.5 and -0.2
            QCOMPARE(curves.error(1, 1), std::optional<double>());
            QCOMPARE(window->savePdf(pdf), QString());
            QCOMPARE(window->savePng(png), QString());
        }();
        return true;
    });
    archive.BStandCurves->click();
    QVERIFY(shown);
    const QStringList pages = fixtures::pdfPages(pdf);
    QCOMPARE(pages.size(), 1);
    QVERIFY2(pages[0].contains("Стенд №1") && pages[0].contains("СО-А"), qPrintable(pages[0]));
    QVERIFY2(pages[0].contains("Погрешность, %"), qPrintable(pages[0]));
    const QImage picture(png);
    QCOMPARE(picture.size(), QSize(1600, 1000));
}

void TstArchiveCurves::nothingToDrawIsSaid()
{
    fixtures::BaseWindow w;
    QVERIFY(w.startAndLogin());
    base::TFArchiv &archive = w.child<base::TFArchiv>();
    w.prompts.clear();
    archive.BMeterCurves->click(); // the demo archive has no runs
    QCOMPARE(w.prompts.texts(), QStringList{"Выберите проверку и счетчик в архиве."});
}

QTEST_MAIN(TstArchiveCurves)
#include "tst_archivecurves.moc"
