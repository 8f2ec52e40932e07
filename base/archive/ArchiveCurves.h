// The error curves from the archive: of the current meter, or of every meter of its stand in
// the current run, drawn as the run window draws them, with the run's header; printed, or
// saved as PNG or PDF.
#pragma once

#include "charts/ErrorCurves.h"

#include <QDialog>
#include <QStringList>

class Prompts;
class QPushButton;

namespace charts {
class ErrorChart;
}

namespace base {

class TDM;

enum class CurvesOf { Meter, Stand };

/// The stored results the curves are drawn from, and the header lines naming the run, its
/// stand and (for one meter) the meter. Empty string, or why nothing can be drawn.
QString readArchiveCurves(const TDM &dm, CurvesOf what, QList<charts::ResultRow> &rows, QStringList &header);

class ArchiveCurves : public QDialog
{
    Q_OBJECT
public:
    ArchiveCurves(Prompts &prompts, const QList<charts::ResultRow> &rows, const QStringList &header,
                  QWidget *parent = nullptr);

    charts::ErrorCurves &curves() { return m_curves; }
    charts::ErrorChart &chart() { return *m_chart; }
    QPushButton *BPrint, *BPng, *BPdf, *BClose;

    /// The page as a PNG or PDF file at `path`, written whole; the message of a failure, or empty.
    QString savePng(const QString &path);
    QString savePdf(const QString &path);

private:
    void print();
    void saveAs(bool pdf);

    Prompts &m_prompts;
    QStringList m_header;
    charts::ErrorCurves m_curves;
    charts::ErrorChart *m_chart;
};

/// Reads and shows the curves over `parent`; says why when there is nothing to draw.
void showArchiveCurves(Prompts &prompts, const TDM &dm, CurvesOf what, QWidget *parent);

} // namespace base
