// Zip packages through QuaZip: read from a file into memory, built in memory and saved whole.
#include "report/ZipPackage.h"

#include "common/SafeFile.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

namespace reports {

// A path that does not exist, or names a folder, is reported as Missing before any attempt to read
// it.
ZipContents readZip(const QString &path)
{
    ZipContents contents;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        contents.status = ZipContents::Status::Missing;
        return contents;
    }
    // Opening the file plainly first separates a file that cannot be opened (Unreadable) from one
    // that opens but is not a zip (NotZip), which a failed QuaZip open alone would not tell apart.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        contents.status = ZipContents::Status::Unreadable;
        return contents;
    }
    probe.close();

    QuaZip zip(path);
    bool ok = zip.open(QuaZip::mdUnzip);
    // The loop goes on only while every step so far has succeeded; once ok turns false after an
    // entry, the loop stops.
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
        // Names ending in a slash are folder entries, so they yield no part.
        if (!name.endsWith(u'/'))
            contents.parts.append({name, std::move(data)});
    }
    // Any failure empties the list, so a caller gets either every part or none; the package's own
    // error code covers a failure outside a single entry.
    if (!ok || zip.getZipError() != UNZ_OK) {
        contents.status = ZipContents::Status::NotZip;
        contents.parts.clear();
    }
    return contents;
}

QString writeZip(const QString &path, const QList<PackagePart> &parts)
{
    const auto packingFailed = [&path](int code) {
        return QStringLiteral("Файл %1 не записан: ошибка упаковки (%2)").arg(QDir::toNativeSeparators(path)).arg(code);
    };
    // The whole package is built in memory, so an early return leaves the file at path untouched.
    QBuffer buffer;
    {
        // The inner scope ends the QuaZip before buffer.data() is read below.
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate))
            return packingFailed(zip.getZipError());
        for (const PackagePart &part : parts) {
            QuaZipNewInfo info(part.name);
            // One fixed time for every part: the same parts make the same file.
            info.dateTime = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::WriteOnly, info) || file.write(part.data) != part.data.size())
                return packingFailed(file.getZipError());
            file.close();
            if (file.getZipError() != ZIP_OK)
                return packingFailed(file.getZipError());
        }
        // Closing writes the zip's central directory into the buffer, so its error must be checked
        // before the bytes are handed on.
        zip.close();
        if (zip.getZipError() != ZIP_OK)
            return packingFailed(zip.getZipError());
    }
    return files::writeWhole(path, buffer.data());
}

} // namespace reports
