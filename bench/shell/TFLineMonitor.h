// "Монитор линии": every frame on the bench line, out and in, decoded, with the engine's
// time-outs and retries, for service engineers. The link's tap is set only while the window
// is open, so a closed monitor costs the link nothing and collects nothing; the rows are
// brought up to date on a timer of the scheduler, not per frame.
#pragma once

#include "bench/link/LineRing.h"

#include <QPointer>
#include <QWidget>

class Prompts;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class Scheduler;
class SchedulerTimer;

namespace bench {

class FrameLink;
class LineMonitorModel;

class TFLineMonitor : public QWidget
{
    Q_OBJECT
public:
    static constexpr int RefreshMs = 250;

    TFLineMonitor(Scheduler &scheduler, Prompts &prompts, FrameLink &link, QWidget *parent = nullptr);
    ~TFLineMonitor() override;

    const LineRing &ring() const { return m_ring; }
    LineMonitorModel &model() const { return *m_model; }
    /// The tap is on the link: the window is open.
    bool watching() const;

    // Handlers of the controls.
    void refresh();
    void CBDeviceChange();
    void BPauseClick(bool paused);
    void BClearClick();
    void BSaveClick();
    /// Writes the rows shown into `path`, whole or not at all; the failure in words, empty on success.
    QString saveText(const QString &path) const;

    QComboBox *CBDevice;
    QPushButton *BPause, *BClear, *BSave;
    QTableView *Grid;
    QLabel *LCount;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void attach(bool on);

    Prompts &m_prompts;
    QPointer<FrameLink> m_link;
    LineRing m_ring;
    LineRecorder m_recorder;
    LineMonitorModel *m_model;
    SchedulerTimer *m_refresh;
};

} // namespace bench
