// The rows of the line monitor: the ring's records decoded into the monitor's columns, kept
// up with the ring in batches (catchUp) rather than a row per frame, filtered by device.
#pragma once

#include "bench/link/LineRing.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace bench {

class LineMonitorModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Time, Direction, Device, Command, Groups, Check, Bytes, ColumnCount };
    /// How a row stands out: refusals, bad check bytes, time-outs and noise in red,
    /// retries in their own colour.
    enum class Mark : quint8 { None, Error, Retry };

    explicit LineMonitorModel(const LineRing &ring, QObject *parent = nullptr);

    /// Rows of one device only ("Источник", "Стенд N"; frames to all devices count for
    /// each); empty: every row.
    void setDeviceFilter(const QString &device);
    QString deviceFilter() const { return m_device; }
    /// Takes in what the ring got since the last call and lets go what it no longer holds.
    void catchUp();
    /// Nothing new in the ring since the last catchUp.
    bool upToDate() const { return m_seen == m_ring.appended(); }
    /// Starts again from what the ring holds (after a new filter or a cleared ring).
    void rebuild();

    Mark mark(int row) const { return m_rows.at(row).mark; }
    /// A row as one line of text, the columns separated by tabs.
    QString rowText(int row) const;
    /// The column captions as one line, the same way.
    QString headerText() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        qint64 serial = 0;
        QString cells[ColumnCount];
        Mark mark = Mark::None;
    };
    /// The record decoded; false when the filter leaves it out.
    bool decode(qint64 serial, Row &row) const;

    const LineRing &m_ring;
    QList<Row> m_rows;
    qint64 m_seen = 0; ///< serial of the next record to take in
    QString m_device;
};

} // namespace bench
