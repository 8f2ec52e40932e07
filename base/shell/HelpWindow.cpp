/*
 * Shows the HTML pages of the help folder in a top-level window: the constructor roots a
 * QTextBrowser at the folder, pageOfContext turns a child's help context into a page name, and
 * showPage checks that the page's file is there before loading it and raising the window.
 */
#include "base/shell/HelpWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace base {

HelpWindow::HelpWindow(const QString &folder, QWidget *parent) : QWidget(parent, Qt::Window), m_folder(folder)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Справка: База данных TK710"));
    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("HelpBrowser"));
    browser->setAccessibleName(QStringLiteral("Справка"));
    browser->setOpenLinks(true);
    // The search path lets pages, links and images named relatively be found in the help folder.
    browser->setSearchPaths({folder});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    resize(640, 560);
}

QString HelpWindow::pageOfContext(int helpContext)
{
    switch (helpContext) {
    case 4: return QStringLiteral("tip.html");
    case 5: return QStringLiteral("test.html");
    case 6: return QStringLiteral("archiv.html");
    case 7: return QStringLiteral("sql.html");
    case 9: return QStringLiteral("sqlshape.html");
    case 10: return QStringLiteral("arshin.html");
    case 11: return QStringLiteral("statistics.html");
    // Context 0, 8 and every other number not listed above fall here, giving the contents page.
    default: return QStringLiteral("index.html");
    }
}

QString HelpWindow::pagePath(const QString &page) const
{
    return QDir(m_folder).filePath(page);
}

bool HelpWindow::showPage(const QString &page)
{
    const QString path = pagePath(page);
    // A missing page leaves the browser and window as they were; the caller learns of it only from
    // false.
    if (!QFileInfo(path).isFile())
        return false;
    browser->setSource(QUrl::fromLocalFile(path));
    show();
    raise();
    return true;
}

} // namespace base
