// Makes the group protocol of a finished run: one workbook per present stand from the
// GReport.xlsx template of the working directory, each numbered from the protocol data form,
// which raises its number after every workbook when auto-increment is on.
#pragma once

#include "bench/data/GroupProtocol.h"

#include <QStringList>
#include <functional>

namespace bench {

class TFdataReport;

namespace protocol {

/// What the run window hands over: its steps and buffers, the stands and their meters.
struct GroupRun
{
    QList<Step> steps; ///< the point list in list order
    const ResultsBuffer *results = nullptr;
    const std::vector<quint8> *pointHasData = nullptr;
    const StandArray *stands = nullptr;
    int countStend = 0;
    int countCH = 0;
    int sensThreshold = 0;
    /// The serial number typed for a stand's position.
    std::function<QString(int stand, int position)> serialNumber;
};

struct Made
{
    QStringList workbooks; ///< made, in stand order
    QString failure;       ///< what to tell: why the stand after the last made one got none, or
                           ///< that the number could not be stored; empty when all went well
};

/// The header value of field `index` for stand `stand` (`lastRow`: the table row the engine
/// has current, for Result1..Result6; `number`: the protocol's number).
QVariant headerValue(int index, int stand, const GroupRun &run, const TFdataReport &form, const QString &number,
                     const QVariantList &lastRow);

/// One workbook per present stand into `folder` from `templatePath`. The protocol number is
/// raised and stored before each workbook is made (a crash skips a number, never repeats
/// one), given back when the workbook could not be made, and a number that cannot be stored
/// makes no workbook; the stands after a failure get none. With "protocolPdf" = "1" under
/// the protocol data key each workbook gets a PDF of the same protocol beside it (a PDF that
/// cannot be written is a failure; its workbook keeps its number).
Made BuildGroupProtocol(const GroupRun &run, TFdataReport &form, const QString &templatePath, const QString &folder);

} // namespace protocol
} // namespace bench
