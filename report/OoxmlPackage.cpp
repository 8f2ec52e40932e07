/*
 * Finds parts by case-insensitive name, parses them as XML trees and stores trees back as bytes.
 * It also maps a part to its relationships part and a relationship target to a part name. store
 * goes through indexOf, so a replaced part keeps its place in the list.
 */
#include "report/OoxmlPackage.h"

#include <QDir>

namespace reports {

qsizetype OoxmlPackage::indexOf(const QString &name) const
{
    // This is a linear search, and the first match wins when two names differ only in case.
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::optional<xml::Node> OoxmlPackage::parse(const QString &name) const
{
    const qsizetype i = indexOf(name);
    // A missing part and bytes that do not parse both give nullopt.
    return i < 0 ? std::nullopt : xml::parse(parts[i].data);
}

void OoxmlPackage::store(const QString &name, const xml::Node &document)
{
    const QByteArray data = xml::write(document);
    if (const qsizetype i = indexOf(name); i >= 0)
        parts[i].data = data;
    else
        parts.append({name, data});
}

QString relationshipsPart(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    // Without a slash, lastIndexOf gives -1 and the folder is empty: "a.xml" becomes
    // "_rels/a.xml.rels".
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

QString targetPart(const QString &fromPart, const QString &target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    const qsizetype slash = fromPart.lastIndexOf(u'/');
    // "xl/workbook.xml" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml"; cleanPath
    // also resolves a "../" in the target.
    return QDir::cleanPath(fromPart.left(slash + 1) + target);
}

} // namespace reports
