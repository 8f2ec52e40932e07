/*
 * Decides where protocol workbooks go and opens them afterwards. It makes a folder under the
 * working directory, cleans a file name of characters a path cannot hold and numbers it past
 * existing files. It opens each workbook through the desktop unless the registry setting reads
 * "0". openMadeWorkbooks combines the last two steps and gathers the paths no program took into
 * one message for the operator.
 */
#include "report/ReportOutput.h"

#include "common/ProtocolSettings.h"
#include "common/RegistryIni.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace reports {

QString protocolsFolder(QString *error)
{
    const QString path = QDir::current().filePath(QStringLiteral("Протоколы"));
    if (!QDir().mkpath(path)) {
        *error = QStringLiteral("Не удалось создать папку ") + QDir::toNativeSeparators(path);
        return {};
    }
    return path;
}

QString uniqueWorkbookPath(const QString &folder, const QString &stem)
{
    // Path separators, the characters a Windows file name forbids and control characters 0–31 each
    // become "_", so a stem "12/3" gives "12_3".
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    QString safe = stem;
    safe.replace(unsafe, QStringLiteral("_"));
    return uniquePath(folder, safe, QStringLiteral(".xlsx"));
}

QString uniquePath(const QString &folder, const QString &stem, const QString &extension)
{
    const QDir dir(folder);
    QString path = dir.filePath(stem + extension);
    // Numbering starts at 2 and stops at the first free name: with "a.xlsx" and "a (2).xlsx"
    // taken, the result is "a (3).xlsx".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2)%3").arg(stem, QString::number(n), extension));
    return path;
}

bool openAfterMaking(const RegistryIni &registry)
{
    // An absent value reads as "1", and any stored value other than "0" means the workbook is
    // opened.
    return registry.readString(ProtocolSettings::Key, OpenAfterMakingValue, QStringLiteral("1")) != QLatin1String("0");
}

bool openWorkbook(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString openMadeWorkbooks(const RegistryIni &registry, const QStringList &paths)
{
    if (!openAfterMaking(registry))
        return {};
    QStringList unopened;
    for (const QString &path : paths)
        if (!openWorkbook(path))
            unopened << QDir::toNativeSeparators(path);
    return unopened.isEmpty() ? QString() : QStringLiteral("Протокол сохранен: ") + unopened.join(QLatin1Char('\n'));
}

} // namespace reports
