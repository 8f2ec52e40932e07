#include "common/LogCategories.h"

#include <atomic>

namespace {

std::atomic<bool> logOpen{false};
QLoggingCategory::CategoryFilter previousFilter = nullptr;

// The log's categories speak only while a log takes them: without one (a test of a single
// window, a tool) they would land on stderr beside Qt's own messages.
void filter(QLoggingCategory *category)
{
    if (previousFilter)
        previousFilter(category);
    if (qstrncmp(category->categoryName(), "tk710.", 6) == 0 && !logOpen.load())
        for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
            category->setEnabled(type, false);
}

void ensureFilter()
{
    static const bool installed = [] {
        previousFilter = QLoggingCategory::installFilter(&filter);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

#define TK710_LOG_CATEGORY(name, text)                                                                                 \
    const QLoggingCategory &name()                                                                                     \
    {                                                                                                                  \
        ensureFilter();                                                                                                \
        static const QLoggingCategory made(text);                                                                      \
        return made;                                                                                         \
    }

TK710_LOG_CATEGORY(logLink, "tk710.link")
TK710_LOG_CATEGORY(logArchive, "tk710.archive")
TK710_LOG_CATEGORY(logReport, "tk710.report")
TK710_LOG_CATEGORY(logExport, "tk710.export")
TK710_LOG_CATEGORY(logSession, "tk710.session")

void setServiceLogOpen(bool open)
{
    ensureFilter();
    logOpen.store(open);
    // Installing a filter runs it over every category made so far.
    QLoggingCategory::installFilter(QLoggingCategory::installFilter(nullptr));
}
