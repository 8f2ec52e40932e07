// The serial numbers window. Numbers are free text; a barcode scanner that types a number
// and Enter into the current cell moves on to the next meter by itself, stand by stand and
// position by position, so a whole bench is scanned without touching the mouse.
#include "bench/run/TFNumber.h"

#include "bench/run/KorColorStringGrid.h"
#include "common/Prompts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace bench {

namespace {

const QColor MeterCell{255, 255, 255};
const QColor NoMeterCell{235, 235, 235};
constexpr int StandColumnWidth = 100; ///< px
constexpr int CellWidth = 80;         ///< px
constexpr int CellHeight = 25;        ///< px

bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Home: case Qt::Key_End:
    case Qt::Key_PageUp: case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

TFNumber::TFNumber(Prompts &prompts, QWidget *parent) : QDialog(parent), m_prompts(prompts)
{
    setObjectName(QStringLiteral("TFNumber"));
    setWindowTitle(QStringLiteral("Номера поверяемых счетчиков"));
    setModal(true);
    resize(700, 429);

    GridNumber = new TKorColorStringGrid(this);
    GridNumber->setObjectName(QStringLiteral("GridNumber"));
    GridNumber->setAccessibleName(windowTitle());
    GridNumber->setDefaultColWidth(CellWidth);
    GridNumber->setDefaultRowHeight(CellHeight);
    GridNumber->setEditing(true);
    GridNumber->setTabKeyNavigation(true);
    setStandardHeaderSets(*GridNumber);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *buttons = new QHBoxLayout(Panel1);
    auto button = [this, buttons](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), Panel1);
        b->setObjectName(QString::fromLatin1(name));
        // Enter belongs to the grid (the scanner's end of a number), never to a button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    Button1 = button("Button1", "Готово");
    Button2 = button("Button2", "Очистить");
    Button3 = button("Button3", "Закрыть");
    connect(Button1, &QPushButton::clicked, this, &TFNumber::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFNumber::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GridNumber, 1);
    layout->addWidget(Panel1);

    connect(GridNumber, &TKorColorStringGrid::cellMouseDown, this,
            [this](int col, int row, Qt::MouseButton) { GridNumberMouseDown(col, row); });
    // Moving with the keyboard chooses a cell as a click does, once the operator has begun
    // choosing (a cell made current by the focus alone is not chosen).
    connect(GridNumber, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
        if (m_keyboardMove || SelCol >= 1 || SelRow >= 1)
            GridNumberMouseDown(col, row);
    });
    GridNumber->installEventFilter(this);
    GridNumber->viewport()->installEventFilter(this);
}

void TFNumber::Layout(const StandArray &stands, const std::array<int, MaxStands + 1> &rowStand, int countCH)
{
    m_stands = stands;
    m_rowStand = rowStand;
    int rows = 0;
    while (rows < MaxStands && m_rowStand[std::size_t(rows + 1)] >= 1)
        ++rows;
    TKorColorStringGrid &g = *GridNumber;
    g.setCurrentCell(-1, -1);
    g.setColCount(countCH + 1);
    g.setRowCount(rows + 1);
    g.setFixedCols(1);
    g.setFixedRows(rows >= 1 ? 1 : 0);
    g.setColumnWidth(0, StandColumnWidth);
    for (int c = 1; c <= countCH; ++c) {
        g.CellProps(c, 0).setCellText(QStringLiteral("Сч №%1").arg(c));
        g.setColumnWidth(c, CellWidth);
    }
    for (int r = 1; r <= rows; ++r) {
        g.CellProps(0, r).setCellText(QStringLiteral("Стенд №%1").arg(m_rowStand[std::size_t(r)]));
        for (int c = 1; c <= countCH; ++c) {
            TKorCellProperties &cell = g.CellProps(c, r);
            cell.setCellText(QString());
            const bool meter = isMeterCell(c, r);
            cell.setColor(meter ? MeterCell : NoMeterCell);
            // A cell without a meter cannot be edited at all, not even by a double click.
            QTableWidgetItem *it = g.item(r, c);
            if (!it) {
                it = new QTableWidgetItem;
                g.setItem(r, c, it);
            }
            it->setFlags(meter ? it->flags() | Qt::ItemIsEditable : it->flags() & ~Qt::ItemIsEditable);
        }
    }
    SelCol = 0;
    SelRow = 0;
}

bool TFNumber::isMeterCell(int col, int row) const
{
    if (col < 1 || row < 1 || col > MaxPositions || row > MaxStands || col >= GridNumber->ColCount() ||
        row >= GridNumber->RowCount())
        return false;
    const int stand = m_rowStand[std::size_t(row)];
    return stand >= 1 && stand <= MaxStands && m_stands[std::size_t(stand)].Channel[std::size_t(col)];
}

QString TFNumber::serialNumber(int row, int position) const
{
    return GridNumber->Cells(position, row).trimmed();
}

void TFNumber::Button1Click()
{
    for (int c = 1; c < GridNumber->ColCount(); ++c)
        for (int r = 1; r < GridNumber->RowCount(); ++r)
            if (isMeterCell(c, r) && serialNumber(r, c).isEmpty()) {
                m_prompts.plain(QString(), QStringLiteral("Необходимо ввести номера всех счетчиков."));
                chooseCell(c, r); // straight to the meter that lacks its number
                return;
            }
    accept();
}

void TFNumber::Button2Click()
{
    for (int r = 1; r < GridNumber->RowCount(); ++r)
        for (int c = 1; c < GridNumber->ColCount(); ++c)
            GridNumber->CellProps(c, r).setCellText(QString());
}

void TFNumber::GridNumberMouseDown(int col, int row)
{
    SelCol = col;
    SelRow = row;
}

void TFNumber::chooseCell(int col, int row)
{
    GridNumber->setFocus();
    GridNumber->setCurrentCell(row, col); // commits a number still being typed
    GridNumberMouseDown(col, row);
}

std::pair<int, int> TFNumber::nextMeterCell(int col, int row) const
{
    const int cols = GridNumber->ColCount() - 1, rows = GridNumber->RowCount() - 1;
    const int cells = cols * rows;
    const int from = (row >= 1 && col >= 1) ? (row - 1) * cols + (col - 1) : -1;
    for (int step = 1; step <= cells; ++step) {
        const int i = (from + step + cells) % cells;
        const int c = i % cols + 1, r = i / cols + 1;
        if (isMeterCell(c, r))
            return {c, r};
    }
    return {0, 0};
}

bool TFNumber::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded && watched == GridNumber->viewport()) {
        // The cell editors are made as children of the viewport: they are watched too.
        if (auto *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
            child->installEventFilter(this);
        return false;
    }
    if (event->type() == QEvent::FocusIn && watched != GridNumber && watched != GridNumber->viewport()) {
        // A cell editor: by now the grid's delegate watches it too. Watching it again puts
        // this filter first, so Enter moves on to the next meter instead of the delegate
        // closing the editor a second time after it.
        watched->removeEventFilter(this);
        watched->installEventFilter(this);
        return false;
    }
    if (event->type() == QEvent::KeyRelease) {
        m_keyboardMove = false;
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const auto [col, row] = nextMeterCell(GridNumber->currentColumn(), GridNumber->currentRow());
        if (col >= 1)
            chooseCell(col, row);
        return true;
    }
    if (isNavigationKey(key->key())) {
        m_keyboardMove = true;
        return false;
    }
    // Typing goes only into the chosen cell of a meter; keys that type nothing pass.
    if (key->text().isEmpty() || !key->text().at(0).isPrint())
        return false;
    return !isMeterCell(SelCol, SelRow);
}

} // namespace bench
