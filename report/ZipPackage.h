// A zip package (a workbook) held in memory as its parts, read whole and written whole.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace reports {

struct PackagePart
{
    QString name; ///< the path inside the package, "xl/workbook.xml"
    QByteArray data;
};

struct ZipContents
{
    enum class Status { Ok, Missing, Unreadable, NotZip };
    Status status = Status::Ok;
    QList<PackagePart> parts; ///< in stored order, folders left out
};

ZipContents readZip(const QString &path);

/// Writes the parts, in their order, as the zip file `path`: into a temporary file in the same
/// folder that is renamed into place once complete, so a failure leaves no half-written file
/// and an earlier file of that name as it was. Empty on success, else the file and the reason
/// ("Файл … не записан: Недостаточно места на диске").
QString writeZip(const QString &path, const QList<PackagePart> &parts);

} // namespace reports
