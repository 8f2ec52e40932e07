// The print preview window: the pages of a printout over QPrintPreviewWidget, with the
// toolbar the operators know: "Печатать", "Настройка принтера", "Масштаб" (500 % down to
// 10 %, the page width, the whole page), "Предыдущая", "Следующая", "Стоп", "Закрыть", and
// "Сохранить в PDF". Whoever opens it lays the pages out on `paintRequested`.
#pragma once

#include <QDialog>

class Prompts;
class QAction;
class QPrinter;
class QPrintPreviewWidget;
class QToolBar;

namespace base {

class PrintPreview : public QDialog
{
    Q_OBJECT
public:
    PrintPreview(QPrinter &printer, Prompts &prompts, QWidget *parent);

    QPrintPreviewWidget *pages() const { return m_pages; }
    QAction *savePdfAction() const { return m_savePdf; }

    /// While the pages are laid out "Стоп" is on; true once it was pressed (the layout ends).
    void setLayingOut(bool on);
    bool stopRequested() const { return m_stop; }

signals:
    void paintRequested(QPrinter *printer);

private:
    void choosePrinter();
    QAction *addAction(const char *name, const QString &text, const QKeySequence &key = {});
    void showPage();

    QPrinter &m_printer;
    Prompts &m_prompts;
    QPrintPreviewWidget *m_pages = nullptr;
    QAction *m_previous = nullptr, *m_next = nullptr, *m_stopAction = nullptr, *m_savePdf = nullptr;
    QToolBar *m_bar = nullptr;
    bool m_stop = false;
};

} // namespace base
