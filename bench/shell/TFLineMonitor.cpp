/*
 * Is the line monitor window. While the window is shown, a recorder hangs on a FrameLink as its
 * observer and fills a ring of line records, and a scheduler timer periodically has the
 * LineMonitorModel catch up with that ring, so the table grows in batches. The toolbar filters by
 * device, pauses the view but not the recording, clears the ring, and saves the rows the model
 * holds as tab-separated UTF-8 text. Recording starts on show and stops on a non-spontaneous hide
 * or on destruction.
 */
#include "bench/shell/TFLineMonitor.h"

#include "bench/link/FrameLink.h"
#include "bench/link/LineDecode.h"
#include "bench/link/TStend.h"
#include "bench/shell/LineMonitorModel.h"
#include "common/Prompts.h"
#include "common/SafeFile.h"
#include "common/Scheduler.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace bench {

namespace {

const QString Title = QStringLiteral("Монитор линии");

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, const QString &accessible)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    return b;
}

} // namespace

TFLineMonitor::TFLineMonitor(Scheduler &scheduler, Prompts &prompts, FrameLink &link, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_prompts(prompts),
      m_link(&link),
      m_recorder(scheduler, m_ring),
      m_model(new LineMonitorModel(m_ring, this)),
      m_refresh(scheduler.createTimer(this))
{
    setObjectName(QStringLiteral("FLineMonitor"));
    setWindowTitle(Title);
    resize(980, 560);

    auto *tools = new QHBoxLayout;
    auto *deviceLabel = new QLabel(QStringLiteral("&Устройство:"), this);
    CBDevice = new QComboBox(this);
    CBDevice->setObjectName(QStringLiteral("CBDevice"));
    CBDevice->setAccessibleName(QStringLiteral("Устройство"));
    deviceLabel->setBuddy(CBDevice);
    // The first entry carries an empty string, which the model takes as no filter; the rest carry
    // the same text as their caption, for device numbers 1 and 2 through MaxStands + 1.
    CBDevice->addItem(QStringLiteral("Все устройства"), QString());
    CBDevice->addItem(deviceOfNumber(1), deviceOfNumber(1));
    for (int stand = 1; stand <= MaxStands; ++stand)
        CBDevice->addItem(deviceOfNumber(stand + 1), deviceOfNumber(stand + 1));
    BPause = button(this, QStringLiteral("BPause"), QStringLiteral("&Пауза"), QStringLiteral("Пауза"));
    BPause->setCheckable(true);
    BClear = button(this, QStringLiteral("BClear"), QStringLiteral("&Очистить"), QStringLiteral("Очистить"));
    BSave = button(this, QStringLiteral("BSave"), QStringLiteral("&Сохранить как текст…"),
                   QStringLiteral("Сохранить как текст"));
    LCount = new QLabel(this);
    LCount->setObjectName(QStringLiteral("LCount"));
    tools->addWidget(deviceLabel);
    tools->addWidget(CBDevice);
    tools->addWidget(BPause);
    tools->addWidget(BClear);
    tools->addWidget(BSave);
    tools->addStretch();
    tools->addWidget(LCount);

    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setAccessibleName(QStringLiteral("Кадры линии"));
    Grid->setModel(m_model);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setWordWrap(false);
    Grid->verticalHeader()->hide();
    // Fixed row heights: a view of ten thousand rows must not measure each one.
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    Grid->horizontalHeader()->setStretchLastSection(true);
    // Six widths for the first six columns; the seventh, the frame bytes, stretches to the
    // window's edge.
    const int widths[] = {80, 90, 80, 190, 260, 130};
    for (int c = 0; c < int(std::size(widths)); ++c)
        Grid->setColumnWidth(c, widths[c]);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(Grid);
    setTabOrder(CBDevice, BPause);
    setTabOrder(BPause, BClear);
    setTabOrder(BClear, BSave);
    setTabOrder(BSave, Grid);

    m_refresh->setInterval(RefreshMs);
    connect(m_refresh, &SchedulerTimer::timeout, this, &TFLineMonitor::refresh);
    connect(CBDevice, &QComboBox::currentIndexChanged, this, &TFLineMonitor::CBDeviceChange);
    connect(BPause, &QPushButton::toggled, this, &TFLineMonitor::BPauseClick);
    connect(BClear, &QPushButton::clicked, this, &TFLineMonitor::BClearClick);
    connect(BSave, &QPushButton::clicked, this, &TFLineMonitor::BSaveClick);
    refresh();
}

TFLineMonitor::~TFLineMonitor()
{
    // Detaching here leaves the link without a pointer to the recorder, which is destroyed along
    // with this window.
    attach(false);
}

bool TFLineMonitor::watching() const
{
    return m_link && m_link->observer() == &m_recorder;
}

void TFLineMonitor::attach(bool on)
{
    if (!m_link)
        return;
    if (on) {
        m_link->setObserver(&m_recorder);
        m_refresh->start();
    } else {
        // Only this window's own recorder is removed, so an observer that someone else has set on
        // the link since then stays in place.
        if (m_link->observer() == &m_recorder)
            m_link->setObserver(nullptr);
        m_refresh->stop();
    }
}

void TFLineMonitor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    attach(true);
}

void TFLineMonitor::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised monitor (a spontaneous hide) keeps watching; a closed one lets go.
    if (!event->spontaneous())
        attach(false);
}

void TFLineMonitor::refresh()
{
    // A quiet line costs the view nothing.
    if (m_model->upToDate() && !LCount->text().isEmpty())
        return;
    // While paused, the model is not caught up, so upToDate stays false and each tick still
    // updates the count; the guard above also lets a refresh through while the label is empty, as
    // after construction or a clear.
    if (!BPause->isChecked()) {
        QScrollBar *bar = Grid->verticalScrollBar();
        // The position is read before catchUp, because appending rows raises the scroll bar's
        // maximum.
        const bool atEnd = bar->value() == bar->maximum();
        m_model->catchUp();
        // Follow the line unless the engineer scrolled back to read.
        if (atEnd)
            Grid->scrollToBottom();
    }
    // The count is of the ring, not of the rows shown, so the device filter and a pause do not
    // change it.
    LCount->setText(QStringLiteral("Записей: %1 из %2 последних").arg(m_ring.size()).arg(m_ring.capacity()));
}

void TFLineMonitor::CBDeviceChange()
{
    m_model->setDeviceFilter(CBDevice->currentData().toString());
    // A new filter rebuilds the model, so the view jumps to the newest matching row.
    Grid->scrollToBottom();
}

void TFLineMonitor::BPauseClick(bool paused)
{
    // The ring keeps collecting while the view stands still; it catches up on release.
    BPause->setText(paused ? QStringLiteral("&Продолжить") : QStringLiteral("&Пауза"));
    BPause->setAccessibleName(paused ? QStringLiteral("Продолжить") : QStringLiteral("Пауза"));
    if (!paused)
        refresh();
}

void TFLineMonitor::BClearClick()
{
    // The ring is cleared before the rebuild, so the model starts from the empty ring and its
    // m_seen matches the ring's new counting.
    m_ring.clear();
    m_model->rebuild();
    LCount->clear(); // shown afresh by refresh()
    refresh();
}

QString TFLineMonitor::saveText(const QString &path) const
{
    // Only the rows the model holds are written: the device filter applies, and while paused,
    // records not yet caught up are left out.
    QString text = m_model->headerText() + QLatin1Char('\n');
    for (int row = 0; row < m_model->rowCount(); ++row)
        text += m_model->rowText(row) + QLatin1Char('\n');
    // An empty returned text means the file was written; anything else is the failure text that
    // BSaveClick shows.
    return files::writeWhole(path, text.toUtf8());
}

void TFLineMonitor::BSaveClick()
{
    QFileDialog dialog(this, QStringLiteral("Сохранить журнал линии"));
    dialog.setObjectName(QStringLiteral("SaveLineDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The Qt dialog is used so that the captions set below apply; overwriting is confirmed further
    // down through prompts rather than by the dialog.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters({QStringLiteral("Текстовые файлы (*.txt)"), QStringLiteral("Все файлы (*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Сохранить"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файла:"));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
    dialog.selectFile(QStringLiteral("Монитор линии.txt"));
    // A cancelled dialog, or one that returns no file, saves nothing.
    if (!m_prompts.execDialog(dialog) || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty())
        return;
    const QString shown = QDir::toNativeSeparators(path);
    // An existing file is replaced only after the question is answered yes; declining leaves it
    // untouched.
    if (QFileInfo::exists(path)
        && !m_prompts.question(Title, QStringLiteral("Файл %1 уже есть. Заменить его?").arg(shown)))
        return;
    const QString failure = saveText(path);
    if (!failure.isEmpty())
        m_prompts.error(Title, QStringLiteral("Журнал линии не сохранен. ") + failure);
}

} // namespace bench
