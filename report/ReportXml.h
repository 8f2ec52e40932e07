// A small XML tree for the parts of a workbook. It keeps what the template's author or
// spreadsheet program wrote — prefixes, namespace declarations, attribute order, whitespace,
// comments — so a filled workbook differs from its template only where the report changed it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <vector>

namespace reports::xml {

struct Node
{
    enum class Kind { Element, Text, Markup };
    Kind kind = Kind::Element;
    QString name;                                 ///< element: the qualified name as written
    QList<QPair<QString, QString>> attributes;    ///< element: as written, namespace declarations included
    QString text;                                 ///< text: its characters; markup (comment, PI): written as is
    std::vector<Node> children;

    static Node element(const QString &name);
    static Node textNode(const QString &text);

    bool isElement() const { return kind == Kind::Element; }
    /// The element's name without its prefix: "row" for both "row" and "x:row".
    QStringView localName() const;
    /// The same local name with this element's prefix, for a new child in its namespace.
    QString sibling(QStringView local) const;

    bool hasAttribute(const QString &name) const;
    QString attribute(const QString &name) const;
    /// The first attribute of that local name with a prefix ("r:id", "rel:id").
    QString prefixedAttribute(QStringView local) const;
    void setAttribute(const QString &name, const QString &value);
    void removeAttribute(const QString &name);

    Node *child(QStringView local);
    const Node *child(QStringView local) const;
    /// The characters of every text below, in document order.
    QString innerText() const;
};

/// The document: an unnamed element whose children are the top-level nodes. Nothing for a part
/// that is not well-formed, has a document type declaration, or no root element.
std::optional<Node> parse(const QByteArray &data);

/// The document as UTF-8 with the usual declaration of the workbook parts.
QByteArray write(const Node &document);

/// The document's root element.
Node *root(Node &document);
const Node *root(const Node &document);

/// Comments and whitespace-only text between elements (indentation) dropped; the text of an
/// element that holds only text (a cell's `<t> </t>`) stays.
void compact(Node &node);

} // namespace reports::xml
