/*
 * Writes a new export table under a temporary name beside its target and renames it to the target
 * only once it is complete, and turns column names into field names that a table format accepts.
 * TempSibling owns the temporary file until publish succeeds. fieldNames stands apart from it.
 */
#include "base/export/ExportFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace base {

TempSibling::TempSibling(const QString &target) : m_file(target)
{
    if (m_file.open())
        m_path = m_file.temporaryPath(); // the writer opens it afresh by name
}

bool TempSibling::publish(QString *error, qint64 expectedSize)
{
    if (m_file.commitNew(expectedSize))
        return true;
    *error = m_file.error();
    return false;
}

QStringList fieldNames(const QStringList &names, int maxLength, bool upperCase)
{
    QStringList result;
    QSet<QString> taken;
    for (const QString &original : names) {
        QString name;
        for (const QChar c : original) {
            const char16_t u = c.unicode();
            const bool plain = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_';
            name += plain ? c : QChar(u'_');
        }
        // A name that is empty or starts with a digit or '_' gets an 'F' in front: "1x" becomes
        // "F1x", and "" becomes "F".
        if (name.isEmpty() || !name[0].isLetter())
            name.prepend(u'F');
        if (upperCase)
            name = name.toUpper();
        name.truncate(maxLength);
        const QString cut = name;
        // Names are compared upper-cased, so "ab" and "AB" clash. With maxLength 10, a second
        // "PSENSITIVI" is cut to "PSENSITI" and given "_1", and the number grows until the name is
        // free.
        for (int n = 1; taken.contains(name.toUpper()); ++n) {
            const QString tail = QStringLiteral("_%1").arg(n);
            name = cut.left(maxLength - tail.size()) + tail;
        }
        taken.insert(name.toUpper());
        result << name;
    }
    return result;
}

} // namespace base
