/*
 * Writes export tables through a temporary file beside the target, renamed to the target only in
 * publish, and makes field names fit a format's limits. A writer takes path() from TempSibling,
 * writes there, then calls publish().
 */
#include "base/shell/ExportFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace base {

TempSibling::TempSibling(const QString &target, const QString &suffix) : m_target(target)
{
    const QFileInfo info(target);
    // The name starts with a dot and keeps the target's base name, e.g. .arch-XXXXXX.dbf for
    // arch.dbf, with QTemporaryFile replacing the X's.
    m_file = std::make_unique<QTemporaryFile>(info.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX%2").arg(info.completeBaseName(), suffix)));
    if (m_file->open()) {
        m_path = m_file->fileName();
        m_file->close(); // the writer opens it afresh by name
    }
}

bool TempSibling::publish(QString *error)
{
    if (QFileInfo::exists(m_target)) {
        *error = QStringLiteral("Файл %1 уже существует").arg(QDir::toNativeSeparators(m_target));
        return false;
    }
    if (!QFile::rename(m_path, m_target)) {
        *error = QStringLiteral("Файл %1 не записан").arg(QDir::toNativeSeparators(m_target));
        return false;
    }
    m_file->setAutoRemove(false); // it has the target's name now
    // A temporary file is the owner's alone; a saved table is readable as any saved file.
    QFile::setPermissions(m_target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                        QFile::ReadGroup | QFile::ReadOther);
    return true;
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
        // A name not starting with a letter, e.g. 1st, becomes F1st; an empty one becomes F.
        if (name.isEmpty() || !name[0].isLetter())
            name.prepend(u'F');
        if (upperCase)
            name = name.toUpper();
        name.truncate(maxLength);
        const QString cut = name;
        // Names are compared in upper case, so abc and ABC clash. A clash keeps the start of the
        // cut name and ends it with _1, _2 … until it is free: with maxLength 10, PSENSITIVITY is
        // cut to PSENSITIVI, and a second one becomes PSENSITI_1.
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
