// Reading and writing the XML tree of a workbook part.
#include "report/ReportXml.h"

#include <QXmlStreamReader>

namespace reports::xml {

Node Node::element(const QString &name)
{
    Node n;
    n.name = name;
    return n;
}

Node Node::textNode(const QString &text)
{
    Node n;
    n.kind = Kind::Text;
    n.text = text;
    return n;
}

QStringView Node::localName() const
{
    // With no colon indexOf gives -1 and mid(0) keeps the whole name, so both "row" and "x:row"
    // come out as "row".
    const qsizetype colon = name.indexOf(u':');
    return QStringView(name).mid(colon + 1);
}

QString Node::sibling(QStringView local) const
{
    // For an element "x:sheetData" and the local "row" this gives "x:row". An unprefixed element
    // gives the bare local name, so the new child stays in the same default namespace.
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? local.toString() : name.left(colon + 1) + local.toString();
}

bool Node::hasAttribute(const QString &attributeName) const
{
    for (const auto &a : attributes)
        if (a.first == attributeName)
            return true;
    return false;
}

QString Node::attribute(const QString &attributeName) const
{
    for (const auto &a : attributes)
        if (a.first == attributeName)
            return a.second;
    return {};
}

QString Node::prefixedAttribute(QStringView local) const
{
    for (const auto &a : attributes) {
        const qsizetype colon = a.first.indexOf(u':');
        // colon > 0 passes over a name that begins with a colon. Declarations "xmlns:..." are
        // skipped so that a namespace binding is never returned as the attribute's value.
        if (colon > 0 && QStringView(a.first).mid(colon + 1) == local && !a.first.startsWith(u"xmlns:"))
            return a.second;
    }
    return {};
}

void Node::setAttribute(const QString &attributeName, const QString &value)
{
    // An existing attribute is changed where it stands, so the written order stays as in the
    // template; only a new attribute goes last.
    for (auto &a : attributes)
        if (a.first == attributeName) {
            a.second = value;
            return;
        }
    attributes.append({attributeName, value});
}

void Node::removeAttribute(const QString &attributeName)
{
    attributes.removeIf([&](const auto &a) { return a.first == attributeName; });
}

Node *Node::child(QStringView local)
{
    // Text and markup children are passed over and the prefix is ignored; only the first matching
    // element is returned.
    for (Node &c : children)
        if (c.isElement() && c.localName() == local)
            return &c;
    return nullptr;
}

const Node *Node::child(QStringView local) const
{
    // The non-const overload only searches, so casting away const here modifies nothing.
    return const_cast<Node *>(this)->child(local);
}

QString Node::innerText() const
{
    if (kind == Kind::Text)
        return text;
    QString all;
    // Comments and processing instructions add nothing; the text of nested elements is joined in
    // order, so runs holding "ab" and "c" give "abc".
    for (const Node &c : children)
        if (c.kind != Kind::Markup)
            all += c.innerText();
    return all;
}

std::optional<Node> parse(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    reader.setNamespaceProcessing(false); // names and declarations are kept as written
    // A stack of open elements whose bottom is the nameless document node. Each end tag pops the
    // finished element into its parent's children, so when reading ends only the document node
    // should be left.
    std::vector<Node> open{Node{}};
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            Node e = Node::element(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute &a : reader.attributes())
                e.attributes.append({a.qualifiedName().toString(), a.value().toString()});
            open.push_back(std::move(e));
            break;
        }
        case QXmlStreamReader::EndElement: {
            Node e = std::move(open.back());
            open.pop_back();
            open.back().children.push_back(std::move(e));
            break;
        }
        case QXmlStreamReader::Characters:
            if (open.size() > 1) // text outside the root is only whitespace
                open.back().children.push_back(Node::textNode(reader.text().toString()));
            break;
        case QXmlStreamReader::Comment: {
            Node m;
            m.kind = Node::Kind::Markup;
            // Kept with its delimiters so writeNode can emit it verbatim and compact can tell a
            // comment by its "<!--" start.
            m.text = QStringLiteral("<!--") + reader.text().toString() + QStringLiteral("-->");
            open.back().children.push_back(std::move(m));
            break;
        }
        case QXmlStreamReader::ProcessingInstruction: {
            Node m;
            m.kind = Node::Kind::Markup;
            // Target and data are joined by one space and wrapped in their delimiters, to be
            // written back as they stand.
            m.text = QStringLiteral("<?") + reader.processingInstructionTarget().toString() + u' '
                     + reader.processingInstructionData().toString() + QStringLiteral("?>");
            open.back().children.push_back(std::move(m));
            break;
        }
        case QXmlStreamReader::DTD:           // never in a workbook part: entities are refused
        case QXmlStreamReader::EntityReference:
            return std::nullopt;
        default:
            break;
        }
    }
    // A reader error, an element still open, or a document with no element (only comments, say)
    // all yield nothing.
    if (reader.hasError() || open.size() != 1 || !root(open.front()))
        return std::nullopt;
    return std::move(open.front());
}

namespace {

void escape(QString &out, const QString &text, bool inAttribute)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        // '>' is escaped in text as well; a double quote needs escaping only inside the
        // double-quoted attribute values that writeNode writes.
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += inAttribute ? QLatin1String("&quot;") : QLatin1String("\""); break;
        // A reader turns a bare CR into LF, and in an attribute also TAB and LF into spaces.
        case '\r': out += QLatin1String("&#13;"); break;
        case '\n': out += inAttribute ? QLatin1String("&#10;") : QLatin1String("\n"); break;
        case '\t': out += inAttribute ? QLatin1String("&#9;") : QLatin1String("\t"); break;
        default: out += c;
        }
    }
}

void writeNode(QString &out, const Node &n)
{
    switch (n.kind) {
    case Node::Kind::Text:
        escape(out, n.text, false);
        return;
    case Node::Kind::Markup:
        // Markup already carries its own delimiters.
        out += n.text;
        return;
    case Node::Kind::Element:
        break;
    }
    out += u'<';
    out += n.name;
    for (const auto &a : n.attributes) {
        out += u' ';
        out += a.first;
        out += QLatin1String("=\"");
        escape(out, a.second, true);
        out += u'"';
    }
    // Only an element with no children at all is written self-closing; one holding an empty text
    // node still gets an end tag.
    if (n.children.empty()) {
        out += QLatin1String("/>");
        return;
    }
    out += u'>';
    for (const Node &c : n.children)
        writeNode(out, c);
    out += QLatin1String("</");
    out += n.name;
    out += u'>';
}

} // namespace

QByteArray write(const Node &document)
{
    // The reader reports the template's declaration as the start of the document rather than as a
    // node, so it is never among the children and is written anew here.
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    for (const Node &c : document.children)
        writeNode(out, c);
    return out.toUtf8();
}

Node *root(Node &document)
{
    // Comments or processing instructions before the root are passed over.
    for (Node &c : document.children)
        if (c.isElement())
            return &c;
    return nullptr;
}

const Node *root(const Node &document)
{
    return root(const_cast<Node &>(document));
}

void compact(Node &node)
{
    // Whitespace text is dropped only beside elements, so the text of an element that holds only
    // text survives. Only comments go; processing instructions stay. Children are compacted after
    // the erase, so removed nodes are not visited.
    const bool holdsElements = std::any_of(node.children.begin(), node.children.end(),
                                           [](const Node &c) { return c.isElement(); });
    std::erase_if(node.children, [&](const Node &c) {
        return (holdsElements && c.kind == Node::Kind::Text && c.text.trimmed().isEmpty())
               || (c.kind == Node::Kind::Markup && c.text.startsWith(QLatin1String("<!--")));
    });
    for (Node &c : node.children)
        compact(c);
}

} // namespace reports::xml
