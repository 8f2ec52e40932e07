// The help of the database program: HTML pages of the help folder that the working
// directory holds at start-up, in a window of their own beside the main window. Each MDI
// child has a help context; F1 shows its page, "Помощь" the contents.
#pragma once

#include <QWidget>

class QTextBrowser;

namespace base {

class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    /// `folder`: the help folder, fixed when the main window is made.
    explicit HelpWindow(const QString &folder, QWidget *parent = nullptr);

    /// The page of a help context ("tip.html" for 4); the contents for 0 or an unknown one.
    static QString pageOfContext(int helpContext);
    /// Shows `page` of the folder and brings the window up; false (nothing shown) when the
    /// page is not there.
    bool showPage(const QString &page);
    QString folder() const { return m_folder; }
    QString pagePath(const QString &page) const;

    QTextBrowser *browser;

private:
    QString m_folder;
};

} // namespace base
