// Zip packages through QuaZip: read from a file into memory, built in memory and saved whole.
#include "common/ZipPackage.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

namespace reports {

ZipContents readZip(const QString &path)
{
    ZipContents contents;
    const QFileInfo info(path);
    // A missing path or a directory gives Missing before any open is tried.
    if (!info.exists() || !info.isFile()) {
        contents.status = ZipContents::Status::Missing;
        return contents;
    }
    // A plain open first separates a file that cannot be opened (Unreadable) from one that opens
    // but is not a valid zip (NotZip).
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        contents.status = ZipContents::Status::Unreadable;
        return contents;
    }
    probe.close();

    QuaZip zip(path);
    bool ok = zip.open(QuaZip::mdUnzip);
    // The loop stops at the first failed open or close, or when goToNextFile finds no further
    // entry.
    for (bool more = ok && zip.goToFirstFile(); ok && more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly)) {
            ok = false;
            break;
        }
        QByteArray data = file.readAll();
        file.close(); // the checksum is checked here
        ok = file.getZipError() == UNZ_OK;
        // Directory entries, whose names end in '/', are still read and checked but are not kept
        // as parts.
        if (!name.endsWith(u'/'))
            contents.parts.append({name, std::move(data)});
    }
    // Any error drops every part read so far, so a caller never gets a partial package.
    if (!ok || zip.getZipError() != UNZ_OK) {
        contents.status = ZipContents::Status::NotZip;
        contents.parts.clear();
    }
    return contents;
}

QString writeZip(const QString &path, const QList<PackagePart> &parts)
{
    // The whole archive is built in memory first, so a failure anywhere leaves the file at path
    // untouched.
    QBuffer buffer;
    {
        // This scope makes the QuaZip object go out of scope before the buffer's bytes are taken
        // below.
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate))
            return QStringLiteral("zip error %1").arg(zip.getZipError());
        for (const PackagePart &part : parts) {
            QuaZipNewInfo info(part.name);
            // One fixed time for every part: the same parts make the same file.
            info.dateTime = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
            QuaZipFile file(&zip);
            // A short write counts as a failure just as a failed open does.
            if (!file.open(QIODevice::WriteOnly, info) || file.write(part.data) != part.data.size())
                return QStringLiteral("zip error %1").arg(file.getZipError());
            file.close();
            if (file.getZipError() != ZIP_OK)
                return QStringLiteral("zip error %1").arg(file.getZipError());
        }
        zip.close();
        if (zip.getZipError() != ZIP_OK)
            return QStringLiteral("zip error %1").arg(zip.getZipError());
    }
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write keeps the old file.
    if (!out.open(QIODevice::WriteOnly) || out.write(buffer.data()) != buffer.data().size() || !out.commit())
        return out.errorString();
    // An empty string means success; any other text is the error.
    return {};
}

} // namespace reports
