/*
 * Turns raw bench line bytes into a DecodedFrame for the line monitor, reading them as a request
 * or a reply by direction. A request starts with its address byte, and a reply starts with '/'
 * followed by the address; apart from the poll and closing frames, both end with ETX and one check
 * byte. Data fields are split into id=value groups, and command letters get a meaning that depends
 * on whether the address is the source. The check byte is compared with a UTools checksum where
 * there is a data field and with a zero byte where there is none. Anything of another shape
 * becomes a garbage frame.
 */
#include "bench/link/LineDecode.h"

#include "bench/link/TStend.h"
#include "common/UTools.h"

namespace bench {

namespace {

using UTools::ACK;
using UTools::ETX;
using UTools::NAK;
using UTools::SOH;
using UTools::STX;

bool isSource(char address)
{
    return address == '1';
}

/// What a command letter asks of the device the frame goes to; `withData`: a data request
/// (the stand's 'U' carries the test parameters then, a probe otherwise).
QString commandMeaning(char address, char command, bool withData)
{
    // The broadcast address 0xFF and '/' give a meaning only to 'X'.
    if (quint8(address) == 0xFF || address == '/')
        return command == 'X' ? QStringLiteral("стоп") : QString();
    if (isSource(address)) {
        switch (command) {
        case '?': return QStringLiteral("опрос");
        case 'U': return QStringLiteral("проба");
        case 'P': return QStringLiteral("программирование");
        case 'D': return QStringLiteral("выключение");
        default: return QString();
        }
    }
    switch (command) {
    case '?': return QStringLiteral("опрос");
    // The stand's 'U' means the test parameters when it carries data, and a probe otherwise.
    case 'U': return withData ? QStringLiteral("параметры испытания") : QStringLiteral("проба");
    case 'P': return QStringLiteral("параметры счетчиков");
    case 'Q': return QStringLiteral("параметры, чувствительность");
    case 'R': return QStringLiteral("параметры, самоход");
    case 'S': return QStringLiteral("параметры, счетный механизм");
    case 'V': return QStringLiteral("сброс показаний");
    case 'W': return QStringLiteral("сброс места");
    default: return QString();
    }
}

QString commandText(char address, char command, bool withData)
{
    const QString meaning = commandMeaning(address, command, withData);
    // The letter goes through frameText, so a non-printable command shows as <hh>.
    const QString letter = frameText(QByteArray(1, command));
    return meaning.isEmpty() ? letter : letter + QStringLiteral(" (") + meaning + QLatin1Char(')');
}

/// Splits a data field into "id=value": groups id '(' value ')' (source fields, replies),
/// or fields letter 'X' value 'Y' (stand requests). What does not parse is kept as it is,
/// marked with '?'.
QStringList fieldGroups(const QByteArray &field, char open, char close)
{
    QStringList groups;
    // The opening mark is searched from at + 1, so each id is at least one byte. For example,
    // "1(220)2(5)" with '(' and ')' gives "1=220" and "2=5". An unclosed rest such as "3(12"
    // becomes "?3(12" and ends the split.
    qsizetype at = 0;
    while (at < field.size()) {
        const qsizetype opening = field.indexOf(open, at + 1);
        const qsizetype closing = opening < 0 ? -1 : field.indexOf(close, opening + 1);
        if (closing < 0) {
            groups << QStringLiteral("?") + frameText(field.mid(at));
            break;
        }
        groups << frameText(field.mid(at, opening - at)) + QLatin1Char('=')
                      + frameText(field.mid(opening + 1, closing - opening - 1));
        at = closing + 1;
    }
    return groups;
}

QString deviceOrAddress(char address)
{
    const QString device = deviceOfAddress(address);
    return device.isEmpty() ? QStringLiteral("адрес ") + frameText(QByteArray(1, address)) : device;
}

DecodedFrame notAFrame()
{
    DecodedFrame d;
    d.command = QStringLiteral("не кадр");
    d.garbage = true;
    return d;
}

DecodedFrame decodeRequest(const QByteArray &b)
{
    const qsizetype n = b.size();
    // The closing frame has no check byte and its fourth byte isn't ETX, so it is matched whole
    // before the shape test would reject it.
    if (b == QByteArray("/0") + SOH + 'X' + ETX) {
        DecodedFrame d;
        d.device = deviceOfNumber(255);
        d.command = QStringLiteral("X (закрытие)");
        return d;
    }
    // Every other request ends with ETX and a check byte, so it has at least 4 bytes.
    if (n < 4 || b.at(n - 2) != ETX)
        return notAFrame();
    DecodedFrame d;
    const char address = b.at(0);
    d.device = deviceOrAddress(address);
    // A poll is exactly address, '?', ETX and a zero check byte.
    if (n == 4 && b.at(1) == '?') {
        d.command = commandText(address, '?', false);
        d.check = b.at(3) == '\0' ? CheckVerdict::Good : CheckVerdict::Bad;
        return d;
    }
    // Otherwise the shape is address, SOH, command, and at least ETX and the check byte.
    if (b.at(1) != SOH || n < 5)
        return notAFrame();
    const char command = b.at(2);
    if (b.at(3) == STX) {
        d.command = commandText(address, command, true);
        // The field lies between STX and ETX: for n = 10, it is the 4 bytes at indices 4 to 7. The
        // checksum covers every byte before the check byte.
        const QByteArray field = b.mid(4, n - 6);
        // Source fields use id(value); stand fields use letter, X, value, Y.
        d.groups = isSource(address) ? fieldGroups(field, '(', ')') : fieldGroups(field, 'X', 'Y');
        d.check = quint8(b.at(n - 1)) == UTools::FrameChecksum(b.left(n - 1)) ? CheckVerdict::Good : CheckVerdict::Bad;
        return d;
    }
    d.command = commandText(address, command, false);
    // Without STX, any bytes between the command and ETX are shown raw as one group.
    if (n > 5)
        d.groups << frameText(b.mid(3, n - 5));
    d.check = b.at(n - 1) == '\0' ? CheckVerdict::Good : CheckVerdict::Bad;
    return d;
}

DecodedFrame decodeReply(const QByteArray &b)
{
    const qsizetype n = b.size();
    // A reply needs '/', address, code, ETX and a check byte, so it has at least 5 bytes.
    if (n < 5 || b.at(0) != '/' || b.at(n - 2) != ETX)
        return notAFrame();
    DecodedFrame d;
    d.device = deviceOrAddress(b.at(1));
    switch (b.at(2)) {
    case STX:
        d.command = QStringLiteral("данные");
        // The data field runs from index 3 up to ETX, and ReplyChecksumOk checks the whole reply.
        d.groups = fieldGroups(b.mid(3, n - 5), '(', ')');
        d.check = UTools::ReplyChecksumOk(b) ? CheckVerdict::Good : CheckVerdict::Bad;
        return d;
    // ACK and NAK replies keep CheckVerdict::None, and their remaining bytes aren't examined.
    case ACK:
        d.command = QStringLiteral("подтверждение");
        return d;
    case NAK:
        d.command = QStringLiteral("отказ");
        d.refusal = true;
        return d;
    default:
        return notAFrame();
    }
}

} // namespace

QString deviceOfNumber(int number)
{
    // Stand N has number N + 1, so only 2 to MaxStands + 1 name a stand; any other number gives an
    // empty text.
    if (number == 255)
        return QStringLiteral("Все");
    if (number == 1)
        return QStringLiteral("Источник");
    if (number >= 2 && number <= MaxStands + 1)
        return QStringLiteral("Стенд %1").arg(number - 1);
    return QString();
}

QString deviceOfAddress(char address)
{
    // The number is the byte minus the code of '0': '1' gives 1 (the source) and '3' gives 3
    // (stand 2). 0xFF is handled apart as all devices.
    return quint8(address) == 0xFF ? deviceOfNumber(255) : deviceOfNumber(int(quint8(address)) - 0x30);
}

DecodedFrame decodeFrame(const QByteArray &bytes, LineDirection direction)
{
    return direction == LineDirection::Out ? decodeRequest(bytes) : decodeReply(bytes);
}

QString frameText(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    // Named control characters are checked first. Bytes from 0x20 to 0x7E are kept; every other
    // byte, including those above 0x7F (negative as char), is cast to quint8 and shown in
    // upper-case hex, so 0xFF shows as <FF>.
    for (const char c : bytes) {
        switch (c) {
        case SOH: text += QStringLiteral("<SOH>"); break;
        case STX: text += QStringLiteral("<STX>"); break;
        case ETX: text += QStringLiteral("<ETX>"); break;
        case ACK: text += QStringLiteral("<ACK>"); break;
        case NAK: text += QStringLiteral("<NAK>"); break;
        default:
            if (c >= 0x20 && c < 0x7F)
                text += QLatin1Char(c);
            else
                text += QStringLiteral("<%1>").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return text;
}

} // namespace bench
