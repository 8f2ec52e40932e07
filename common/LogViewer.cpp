/*
 * Shows the end of the service log file in a read-only, unwrapped, monospace window. fileTail
 * reads at most the last maxBytes of the file and drops the cut first line. The constructor builds
 * the path label, the text and the refresh button, then calls BRefreshClick once so the window
 * opens filled. Each refresh first flushes the active ServiceLog when it writes this same path, so
 * lines still held in memory appear, then replaces the whole text and scrolls to the bottom.
 */
#include "common/LogViewer.h"

#include "common/ServiceLog.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

QString fileTail(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // For example, a 300 KB file (307200 bytes) with maxBytes 262144 is read from byte 45056,
    // while a 100-byte file is read from 0, whole, and keeps its first line.
    const qint64 from = std::max<qint64>(0, file.size() - maxBytes);
    file.seek(from);
    QByteArray bytes = file.readAll();
    // Cut in the middle of a line (and perhaps of a letter): the view starts at the next one.
    if (from > 0)
        bytes.remove(0, bytes.indexOf('\n') + 1);
    return QString::fromUtf8(bytes);
}

LogViewer::LogViewer(QString path, QWidget *parent) : QWidget(parent, Qt::Window), m_path(std::move(path))
{
    setObjectName(QStringLiteral("LogViewer"));
    setWindowTitle(QStringLiteral("Журнал"));
    setAccessibleName(QStringLiteral("Журнал"));
    resize(900, 500);

    LPath = new QLabel(QStringLiteral("Файл: ") + m_path, this);
    LPath->setObjectName(QStringLiteral("LPath"));
    LPath->setAccessibleName(LPath->text());
    LPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Text = new QPlainTextEdit(this);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setAccessibleName(QStringLiteral("Журнал"));
    Text->setReadOnly(true);
    Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text->setFont(QFont(QStringLiteral("monospace")));
    BRefresh = new QPushButton(QStringLiteral("Обновить"), this);
    BRefresh->setObjectName(QStringLiteral("BRefresh"));
    BRefresh->setAccessibleName(BRefresh->text());
    connect(BRefresh, &QPushButton::clicked, this, &LogViewer::BRefreshClick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(LPath, 1);
    buttons->addWidget(BRefresh);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Text, 1);
    BRefreshClick();
}

void LogViewer::BRefreshClick()
{
    // A log writing another file is left alone, since flushing it would not change what this
    // window reads.
    if (ServiceLog *log = ServiceLog::active(); log && log->path() == m_path)
        log->flush();
    const QString text = fileTail(m_path, ShownBytes);
    // A missing file also gives empty text, so it shows the same notice as an empty one.
    Text->setPlainText(text.isEmpty() ? QStringLiteral("Журнал пуст.") : text);
    // Scrolling to the maximum puts the newest line in view after each reload.
    Text->verticalScrollBar()->setValue(Text->verticalScrollBar()->maximum());
}
