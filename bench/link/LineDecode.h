// A frame of the bench line in the words of the line monitor: which device, which command,
// the groups of its data field and what its check byte says. Pure; the monitor decodes
// what it shows, never the link on its way.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace bench {

enum class LineDirection : quint8 { Out, In };

/// The check byte's verdict: frames with no check byte (acknowledgements, refusals,
/// the closing frame, bytes that are no frame) carry none.
enum class CheckVerdict : quint8 { None, Good, Bad };

struct DecodedFrame
{
    QString device;      ///< "Источник", "Стенд N", "Все"; empty when no device is named
    QString command;     ///< the command letter or reply code with its meaning
    QStringList groups;  ///< "id=value" per group or field of the data field, or the body
    CheckVerdict check = CheckVerdict::None;
    bool refusal = false; ///< a NAK reply
    bool garbage = false; ///< no frame shape of the bench line (or a data field that does not parse)
};

/// Device of an address byte: '1' the source, '2'..';' stands 1..10, 0xFF all; empty otherwise.
QString deviceOfAddress(char address);
/// Device of an address number (1 source, N + 1 stand N, 255 all).
QString deviceOfNumber(int number);

/// Takes `bytes` apart as a request (Out) or a reply (In).
DecodedFrame decodeFrame(const QByteArray &bytes, LineDirection direction);

/// The bytes as readable text: printable ASCII as it is, the control characters by name
/// (<SOH>, <STX>, <ETX>, <ACK>, <NAK>), any other byte as <hh>.
QString frameText(const QByteArray &bytes);

} // namespace bench
