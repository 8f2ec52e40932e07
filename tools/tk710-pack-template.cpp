// tk710-pack-template FOLDER OUTPUT.xlsx: zips a folder of workbook parts (the readable source
// of a report template) into a workbook. Every XML part must be well-formed; its indentation is
// dropped, as spreadsheet programs write their parts. The content types go first in the zip.
#include "report/ReportXml.h"
#include "report/ZipPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "usage: tk710-pack-template FOLDER OUTPUT.xlsx\n";
        return 2;
    }
    const QDir source(args[1]);
    if (!source.exists()) {
        err << "tk710-pack-template: no folder " << args[1] << '\n';
        return 1;
    }
    QStringList names;
    for (QDirIterator it(source.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        names << source.relativeFilePath(it.next());
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const auto rank = [](const QString &n) { return n == u"[Content_Types].xml" ? 0 : n.startsWith(u"_rels/") ? 1 : 2; };
        return std::pair(rank(a), a) < std::pair(rank(b), b);
    });

    QList<reports::PackagePart> parts;
    for (const QString &name : names) {
        QFile file(source.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "tk710-pack-template: cannot read " << file.fileName() << '\n';
            return 1;
        }
        QByteArray data = file.readAll();
        if (name.endsWith(u".xml") || name.endsWith(u".rels")) {
            std::optional<reports::xml::Node> document = reports::xml::parse(data);
            if (!document) {
                err << "tk710-pack-template: not well-formed XML: " << file.fileName() << '\n';
                return 1;
            }
            reports::xml::compact(*document);
            data = reports::xml::write(*document);
        }
        parts.append({name, data});
    }
    const QString failure = reports::writeZip(args[2], parts);
    if (!failure.isEmpty()) {
        err << "tk710-pack-template: cannot write " << args[2] << ": " << failure << '\n';
        return 1;
    }
    return 0;
}
