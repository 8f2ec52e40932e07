// "Журнал": the end of the program's service log, read-only, read again on "Обновить". What
// the log still holds in memory is written first, so the window shows every line so far.
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class LogViewer : public QWidget
{
    Q_OBJECT
public:
    /// The most of the file's end that is shown: older lines are in the file and its ".1"….
    static constexpr qint64 ShownBytes = 256 * 1024;

    /// `path`: the log file (the installed log's, or where it would be).
    explicit LogViewer(QString path, QWidget *parent = nullptr);

    /// Reads the file's end again, scrolled to its last line.
    void BRefreshClick();

    QPlainTextEdit *Text;
    QPushButton *BRefresh;
    QLabel *LPath;

private:
    QString m_path;
};

/// The last `maxBytes` of a UTF-8 text file from the start of a line; empty when there is
/// no such file.
QString fileTail(const QString &path, qint64 maxBytes);
