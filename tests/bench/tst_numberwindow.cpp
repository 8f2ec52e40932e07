// The serial numbers window on stands 1 and 3 with six positions each, stand 1 carrying
// meters at positions 1-4 only: its layout, which cells take typing, "Готово" refusing while
// a meter has no number, "Очистить", "Закрыть", and a barcode scanner's bursts ending in Enter.
#include "bench/run/KorColorStringGrid.h"
#include "bench/run/TFNumber.h"
#include "tests/fixtures/ScriptedPrompts.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace bench;

namespace {

const QColor Grey(235, 235, 235);
const QColor White(255, 255, 255);

struct Window
{
    ScriptedPrompts prompts;
    TFNumber number{prompts};
    StandArray stands{};
    std::array<int, MaxStands + 1> rowStand{};

    Window()
    {
        for (int n : {1, 3}) {
            stands[std::size_t(n)].Present = true;
            for (int p = 1; p <= 6; ++p)
                stands[std::size_t(n)].Channel[std::size_t(p)] = n == 3 || p <= 4;
        }
        rowStand[1] = 1;
        rowStand[2] = 3;
        number.Layout(stands, rowStand, 6);
    }
    TKorColorStringGrid &grid() { return *number.GridNumber; }
    void show()
    {
        number.show();
        number.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&number));
        grid().setFocus();
    }
    /// Keys as a keyboard (or a scanner) sends them: each to the widget that has the focus.
    void type(const QString &keys)
    {
        for (QChar c : keys) {
            if (c == QLatin1Char('\n'))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        }
        QCoreApplication::processEvents();
    }
    void click(int col, int row)
    {
        const QRect cell = grid().visualRect(grid().model()->index(row, col));
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, cell.center());
    }
    void fillAll()
    {
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 6; ++c)
                if (number.isMeterCell(c, r))
                    grid().CellProps(c, r).setCellText(QStringLiteral("N%1-%2").arg(r).arg(c));
    }
};

} // namespace

class TstNumberWindow : public QObject
{
    Q_OBJECT
private slots:
    void layoutFromTheStandMap();
    void doneNeedsEveryMeter();
    void clearAndClose();
    void typingOnlyIntoAChosenMeterCell();
    void scannerBurstsFillTheMetersInOrder();
};

void TstNumberWindow::layoutFromTheStandMap()
{
    Window w;
    QCOMPARE(w.grid().ColCount(), 7);
    QCOMPARE(w.grid().RowCount(), 3);
    QCOMPARE(w.grid().FixedRows(), 1);
    QCOMPARE(w.grid().Cells(1, 0), QString("Сч №1"));
    QCOMPARE(w.grid().Cells(6, 0), QString("Сч №6"));
    QCOMPARE(w.grid().Cells(0, 1), QString("Стенд №1"));
    QCOMPARE(w.grid().Cells(0, 2), QString("Стенд №3"));
    QCOMPARE(w.grid().columnWidth(0), 100);
    QCOMPARE(w.grid().columnWidth(3), 80);
    for (int c = 1; c <= 6; ++c) {
        QCOMPARE(w.grid().CellProps(c, 1).Color(), c <= 4 ? White : Grey);
        QCOMPARE(w.grid().CellProps(c, 2).Color(), White);
    }
    QVERIFY(!(w.grid().item(1, 5)->flags() & Qt::ItemIsEditable)); // not even a double click edits it
    QCOMPARE(w.number.windowTitle(), QString("Номера поверяемых счетчиков"));

    // Opening an automatic mode again starts with no numbers.
    w.fillAll();
    w.number.Layout(w.stands, w.rowStand, 6);
    QCOMPARE(w.number.serialNumber(2, 6), QString());
}

void TstNumberWindow::doneNeedsEveryMeter()
{
    Window w;
    w.fillAll();
    w.grid().CellProps(6, 2).setCellText(QString()); // stand 3, meter 6 has none
    w.number.Button1->click();
    QCOMPARE(w.prompts.texts(), QStringList{"Необходимо ввести номера всех счетчиков."});
    QCOMPARE(w.number.result(), int(QDialog::Rejected));
    QCOMPARE(std::make_pair(w.grid().currentColumn(), w.grid().currentRow()), std::make_pair(6, 2));

    w.grid().CellProps(6, 2).setCellText(QStringLiteral("   ")); // blanks are no number
    w.number.Button1->click();
    QCOMPARE(w.prompts.shown().size(), 2);

    w.grid().CellProps(6, 2).setCellText(QStringLiteral("0042"));
    w.number.Button1->click(); // positions 5 and 6 of stand 1 carry no meter: 4 + 6 numbers
    QCOMPARE(w.prompts.shown().size(), 2);
    QCOMPARE(w.number.result(), int(QDialog::Accepted));
    QCOMPARE(w.number.serialNumber(2, 6), QString("0042"));
}

void TstNumberWindow::clearAndClose()
{
    Window w;
    w.fillAll();
    w.number.open();
    w.number.Button3->click(); // "Закрыть": cancelled, the numbers stay
    QCOMPARE(w.number.result(), int(QDialog::Rejected));
    QCOMPARE(w.number.serialNumber(1, 4), QString("N1-4"));
    w.number.Button2->click(); // "Очистить"
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 6; ++c)
            QCOMPARE(w.number.serialNumber(r, c), QString());
}

void TstNumberWindow::typingOnlyIntoAChosenMeterCell()
{
    Window w;
    w.show();
    w.type("77\n"); // nothing chosen yet: dropped
    QCOMPARE(w.number.serialNumber(1, 1), QString());
    QVERIFY(w.number.isVisible()); // Enter never closes the window

    w.click(5, 1); // stand 1 has no meter at position 5
    w.type("55");
    QCOMPARE(w.number.serialNumber(1, 5), QString());

    w.click(2, 2);
    w.type("AB-12/3\n"); // free text
    QCOMPARE(w.number.serialNumber(2, 2), QString("AB-12/3"));
    QCOMPARE(std::make_pair(w.number.SelCol, w.number.SelRow), std::make_pair(3, 2));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left); // the keyboard chooses too
    w.type("9\n");
    QCOMPARE(w.number.serialNumber(2, 2), QString("9"));
}

void TstNumberWindow::scannerBurstsFillTheMetersInOrder()
{
    Window w;
    w.show();
    w.click(3, 1);
    // Stand by stand, position by position, over the grey cells, back to the first meter.
    w.type("S1003\nS1004\nS3001\nS3002\nS3003\nS3004\nS3005\nS3006\nS1001\nS1002\n");
    const QStringList expected{"S1001", "S1002", "S1003", "S1004", "", "",
                               "S3001", "S3002", "S3003", "S3004", "S3005", "S3006"};
    QStringList got;
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 6; ++c)
            got << w.number.serialNumber(r, c);
    QCOMPARE(got, expected);
    w.number.Button1->click();
    QCOMPARE(w.number.result(), int(QDialog::Accepted));
    QVERIFY(w.prompts.shown().isEmpty());
}

QTEST_MAIN(TstNumberWindow)
#include "tst_numberwindow.moc"
