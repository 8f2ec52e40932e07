/*
 * Turns the records of a LineRing into table rows for the line monitor view. Each record is
 * addressed by a serial number. catchUp takes in serials from m_seen up to the ring's appended
 * count and drops rows whose serials the ring no longer holds, while rebuild resets the whole
 * table from the ring's first serial. decode fills the cells of one row and applies the device
 * filter, so rows it leaves out never enter m_rows. data and headerData give Qt views the cells,
 * row colours and captions, and rowText and headerText give the same content as tab-separated
 * text.
 */
#include "bench/shell/LineMonitorModel.h"

#include "bench/link/LineDecode.h"

#include <QBrush>
#include <QColor>

namespace bench {

namespace {

// Text for the check column; None, and any value the switch does not name, give a dash.
QString checkText(CheckVerdict check)
{
    switch (check) {
    case CheckVerdict::Good: return QStringLiteral("верно");
    case CheckVerdict::Bad: return QStringLiteral("ошибка");
    case CheckVerdict::None: break;
    }
    return QStringLiteral("—");
}

QString eventText(LinkEvent event)
{
    switch (event) {
    case LinkEvent::NoReply: return QStringLiteral("нет ответа");
    case LinkEvent::Retry: return QStringLiteral("повтор запроса");
    case LinkEvent::GivenUp: return QStringLiteral("связь потеряна");
    }
    return QString();
}

} // namespace

LineMonitorModel::LineMonitorModel(const LineRing &ring, QObject *parent) : QAbstractTableModel(parent), m_ring(ring)
{
}

void LineMonitorModel::setDeviceFilter(const QString &device)
{
    // An unchanged filter keeps the rows as they are; a new one decodes every record the ring
    // holds again, since rows left out before were never kept.
    if (device == m_device)
        return;
    m_device = device;
    rebuild();
}

bool LineMonitorModel::decode(qint64 serial, Row &row) const
{
    const LineRecord &r = m_ring.bySerial(serial);
    row.serial = serial;
    row.cells[Time] = QString::number(r.timeMs);
    // Event records leave the Groups and Bytes cells empty; a retry is marked in its own colour,
    // and every other event is marked as an error.
    switch (r.kind) {
    case LineRecord::Kind::Event:
        row.cells[Direction] = QStringLiteral("—");
        row.cells[Device] = deviceOfNumber(r.address);
        row.cells[Command] = eventText(r.event);
        row.cells[Check] = checkText(CheckVerdict::None);
        row.mark = r.event == LinkEvent::Retry ? Mark::Retry : Mark::Error;
        break;
    default: {
        const bool out = r.kind == LineRecord::Kind::Out;
        const DecodedFrame d = decodeFrame(r.bytes, out ? LineDirection::Out : LineDirection::In);
        row.cells[Direction] = out ? QStringLiteral("передача") : QStringLiteral("прием");
        row.cells[Device] = d.device;
        // A dropped frame is still decoded for its device and groups, but its command cell says it
        // was dropped and the row is marked as an error.
        row.cells[Command] = r.kind == LineRecord::Kind::Dropped ? QStringLiteral("отброшено") : d.command;
        row.cells[Groups] = d.groups.join(QLatin1Char(' '));
        row.cells[Check] = checkText(d.check);
        row.cells[Bytes] = frameText(r.bytes);
        const bool bad = d.refusal || d.garbage || d.check == CheckVerdict::Bad || r.kind == LineRecord::Kind::Dropped;
        row.mark = bad ? Mark::Error : Mark::None;
        break;
    }
    }
    // With a filter set, the row passes when its device text equals the filter or the text
    // deviceOfNumber gives for 255; otherwise the caller discards the decoded row.
    if (m_device.isEmpty())
        return true;
    const QString &device = row.cells[Device];
    return device == m_device || device == deviceOfNumber(255);
}

void LineMonitorModel::catchUp()
{
    if (m_seen > m_ring.appended()) { // the ring was cleared behind our back
        rebuild();
        return;
    }
    // What the ring overwrote goes first, then the new records come in one batch.
    const qint64 first = m_ring.firstSerial();
    // Rows are in serial order, so the overwritten ones form a prefix: with rows for serials 480
    // to 520 and a first serial of 500, the first twenty go.
    qsizetype gone = 0;
    while (gone < m_rows.size() && m_rows.at(gone).serial < first)
        ++gone;
    if (gone > 0) {
        beginRemoveRows({}, 0, int(gone) - 1);
        m_rows.remove(0, gone);
        endRemoveRows();
    }
    // After a pause longer than the ring holds, m_seen may point at records already overwritten;
    // it jumps to the oldest record still held.
    if (m_seen < first)
        m_seen = first;
    QList<Row> fresh;
    for (; m_seen < m_ring.appended(); ++m_seen) {
        Row row;
        if (decode(m_seen, row))
            fresh.append(std::move(row));
    }
    if (fresh.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + fresh.size()) - 1);
    m_rows.append(std::move(fresh));
    endInsertRows();
}

void LineMonitorModel::rebuild()
{
    beginResetModel();
    m_rows.clear();
    m_seen = m_ring.firstSerial();
    for (; m_seen < m_ring.appended(); ++m_seen) {
        Row row;
        if (decode(m_seen, row))
            m_rows.append(std::move(row));
    }
    endResetModel();
}

QString LineMonitorModel::rowText(int row) const
{
    QStringList cells;
    for (const QString &cell : m_rows.at(row).cells)
        cells << cell;
    return cells.join(QLatin1Char('\t'));
}

QString LineMonitorModel::headerText() const
{
    QStringList cells;
    for (int c = 0; c < ColumnCount; ++c)
        cells << headerData(c, Qt::Horizontal).toString();
    return cells.join(QLatin1Char('\t'));
}

int LineMonitorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LineMonitorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LineMonitorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.cells[index.column()];
    case Qt::BackgroundRole:
        // The light red of the result grids; retries in light orange.
        if (row.mark == Mark::Error)
            return QBrush(QColor(255, 215, 215));
        if (row.mark == Mark::Retry)
            return QBrush(QColor(255, 230, 180));
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == Time ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant LineMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Time: return QStringLiteral("Время, мс");
    case Direction: return QStringLiteral("Направление");
    case Device: return QStringLiteral("Устройство");
    case Command: return QStringLiteral("Команда");
    case Groups: return QStringLiteral("Группы");
    case Check: return QStringLiteral("Контрольный байт");
    case Bytes: return QStringLiteral("Кадр");
    default: return {};
    }
}

} // namespace bench
