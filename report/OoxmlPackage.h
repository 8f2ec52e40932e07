// A workbook's parts as XML documents: found by name as a package finds them (without regard
// to case), read as trees and stored back; the relationship part that belongs to a part, and
// a relationship's target as a part name. Shared by the report engine and the sheet writer.
#pragma once

#include "report/ReportXml.h"
#include "report/ZipPackage.h"

#include <QList>
#include <QString>
#include <optional>

namespace reports {

struct OoxmlPackage
{
    QList<PackagePart> parts;

    qsizetype indexOf(const QString &name) const;
    std::optional<xml::Node> parse(const QString &name) const;
    /// Replaces the part of that name, or adds it when the package has none.
    void store(const QString &name, const xml::Node &document);
};

/// "xl/workbook.xml" → "xl/_rels/workbook.xml.rels".
QString relationshipsPart(const QString &part);
/// A relationship's target as a part name, relative to the part that holds it.
QString targetPart(const QString &fromPart, const QString &target);
/// An element of that local name, whatever its prefix.
inline bool is(const xml::Node &n, QStringView local) { return n.isElement() && n.localName() == local; }

} // namespace reports
