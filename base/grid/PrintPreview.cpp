/*
 * Builds a preview dialog around a QPrintPreviewWidget on the caller's printer, with a toolbar of
 * named actions for print, printer setup, zoom, paging, stop, close and PDF. Painting the pages is
 * left to whoever handles the dialog's paintRequested, which the widget's own request is connected
 * to. showPage keeps the paging actions in step whenever the preview changes. setLayingOut enables
 * Стоп and clears m_stop when a layout begins. The Стоп action itself only sets m_stop.
 */
#include "base/grid/PrintPreview.h"

#include "common/Prompts.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace base {

namespace {

/// The zoom steps of "Масштаб", in per cent.
constexpr int ZoomSteps[] = {500, 200, 150, 100, 75, 50, 25, 10};

} // namespace

PrintPreview::PrintPreview(QPrinter &printer, Prompts &prompts, QWidget *parent)
    : QDialog(parent), m_printer(printer), m_prompts(prompts)
{
    setObjectName(QStringLiteral("PreviewDialog"));
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("PreviewToolBar"));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_pages = new QPrintPreviewWidget(&m_printer, this);
    m_pages->setAccessibleName(QStringLiteral("Страницы"));
    // The preview first shows a whole page; the Масштаб menu switches to a fixed factor, page
    // width, or back to the whole page.
    m_pages->setZoomMode(QPrintPreviewWidget::FitInView);
    connect(m_pages, &QPrintPreviewWidget::paintRequested, this, &PrintPreview::paintRequested);
    connect(m_pages, &QPrintPreviewWidget::previewChanged, this, &PrintPreview::showPage);

    QAction *print = addAction("APreviewPrint", QStringLiteral("Печатать"), QKeySequence::Print);
    connect(print, &QAction::triggered, m_pages, [this] { m_pages->print(); });
    QAction *setup = addAction("APreviewSetup", QStringLiteral("Настройка принтера"));
    connect(setup, &QAction::triggered, this, &PrintPreview::choosePrinter);

    auto *zoom = new QToolButton(m_bar);
    zoom->setObjectName(QStringLiteral("APreviewZoom"));
    zoom->setText(QStringLiteral("Масштаб"));
    zoom->setAccessibleName(zoom->text());
    zoom->setPopupMode(QToolButton::InstantPopup);
    auto *steps = new QMenu(zoom);
    for (int percent : ZoomSteps) {
        QAction *step = steps->addAction(QStringLiteral("%1%").arg(percent));
        // Example: the 75% step sets a zoom factor of 0.75.
        connect(step, &QAction::triggered, m_pages, [this, percent] { m_pages->setZoomFactor(percent / 100.0); });
    }
    connect(steps->addAction(QStringLiteral("По ширине страницы")), &QAction::triggered, m_pages, &QPrintPreviewWidget::fitToWidth);
    connect(steps->addAction(QStringLiteral("Страница целиком")), &QAction::triggered, m_pages, &QPrintPreviewWidget::fitInView);
    zoom->setMenu(steps);
    m_bar->addWidget(zoom);

    m_previous = addAction("APreviewPrevious", QStringLiteral("Предыдущая"), QKeySequence(Qt::Key_PageUp));
    // showPage disables Предыдущая on page 1 and Следующая on the last page, so these steps stay
    // within the page range.
    connect(m_previous, &QAction::triggered, m_pages, [this] { m_pages->setCurrentPage(m_pages->currentPage() - 1); });
    m_next = addAction("APreviewNext", QStringLiteral("Следующая"), QKeySequence(Qt::Key_PageDown));
    connect(m_next, &QAction::triggered, m_pages, [this] { m_pages->setCurrentPage(m_pages->currentPage() + 1); });
    m_stopAction = addAction("APreviewStop", QStringLiteral("Стоп"));
    // Stays disabled until setLayingOut(true) marks a layout in progress.
    m_stopAction->setEnabled(false);
    connect(m_stopAction, &QAction::triggered, this, [this] { m_stop = true; });
    QAction *close = addAction("APreviewClose", QStringLiteral("Закрыть"));
    connect(close, &QAction::triggered, this, &QDialog::reject);
    m_bar->addSeparator();
    m_savePdf = addAction("APreviewPdf", QStringLiteral("Сохранить в PDF"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_pages, 1);
    resize(900, 700);
}

QAction *PrintPreview::addAction(const char *name, const QString &text, const QKeySequence &key)
{
    QAction *a = m_bar->addAction(text);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(key);
    // The action's tool button gets the text as its accessible name; widgetForAction can return
    // null, hence the check.
    if (QWidget *button = m_bar->widgetForAction(a))
        button->setAccessibleName(text);
    return a;
}

void PrintPreview::setLayingOut(bool on)
{
    // Only starting a layout clears the flag, so a Стоп pressed during one stays set until the
    // next layout begins.
    if (on)
        m_stop = false;
    m_stopAction->setEnabled(on);
}

void PrintPreview::showPage()
{
    // This runs on every previewChanged, so a new page count after a fresh layout updates both
    // actions too.
    m_previous->setEnabled(m_pages->currentPage() > 1);
    m_next->setEnabled(m_pages->currentPage() < m_pages->pageCount());
}

void PrintPreview::choosePrinter()
{
    // The printer and its paper for this preview and every printout after it; nothing is
    // printed from here.
    QPrintDialog dialog(&m_printer, this);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog"));
    dialog.setWindowTitle(QStringLiteral("Настройка принтера"));
    // Print to file and page range are switched off, since this dialog only chooses the printer
    // and paper.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    // The button box is looked up by type; when none is found, the OK label is left as it is.
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    // The pages are laid out again only when the dialog is accepted, since the printer or paper
    // may then have changed.
    if (m_prompts.execDialog(dialog))
        m_pages->updatePreview();
}

} // namespace base
