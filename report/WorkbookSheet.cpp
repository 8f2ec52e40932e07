// A worksheet written from a table: the package read whole (or a minimal new one), the sheet
// part written in one pass, the workbook, its relationships, its content types and, for
// dates, its styles extended, and the package written whole.
#include "report/WorkbookSheet.h"

#include "report/OoxmlPackage.h"
#include "report/ReportRefs.h"
#include "report/ReportXml.h"
#include "report/ZipPackage.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QXmlStreamWriter>

#include <cmath>
#include <optional>

namespace reports {

namespace {

using xml::Node;

const QString MainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString RelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString PackageRelNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
// The relationship types are built on RelNs; a book's relationships part must use these exact
// strings for relatedPart to find them.
const QString WorksheetType = RelNs + QStringLiteral("/worksheet");
const QString StylesType = RelNs + QStringLiteral("/styles");
const QString WorksheetContent = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
const QString StylesContent = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");

using reports::MaxColumns, reports::MaxRows; // of a sheet; the rows count the title row
// addCell refuses a longer text with an error rather than cutting it.
constexpr int MaxCellText = 32767;    ///< characters of one cell
constexpr int DateTimeFormat = 22;    ///< the built-in format "d.m.yyyy h:mm" of the reader's locale

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }
// One message serves every way a file fails to be a readable workbook: not a zip, no book part,
// bad styles.
QString notWorkbook(const QString &path) { return QStringLiteral("Файл %1 не является книгой .xlsx").arg(shown(path)); }

QByteArray part(const char *text) { return QByteArray(text); }

/// The parts of a workbook of no sheet yet: the package, the book and its styles (a normal
/// style; the date style is added when a sheet needs it).
QList<PackagePart> emptyWorkbook()
{
    // The book starts with an empty sheets list, and openBook finds it through the officeDocument
    // relationship in _rels/.rels. addDateStyle also takes the styles part from here when a book
    // has none.
    return {
        {QStringLiteral("[Content_Types].xml"),
         part("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/xl/workbook.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
              "<Override PartName=\"/xl/styles.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
              "</Types>")},
        {QStringLiteral("_rels/.rels"),
         part("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
              "Target=\"xl/workbook.xml\"/></Relationships>")},
        {QStringLiteral("xl/workbook.xml"),
         part("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets/><calcPr/></workbook>")},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         part("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
              "Target=\"styles.xml\"/></Relationships>")},
        {QStringLiteral("xl/styles.xml"),
         part("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
              "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
              "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
              "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
              "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
              "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
              "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
              "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
              "</styleSheet>")},
    };
}

/// The workbook part of a package and the parts around it, parsed.
struct Book
{
    // Holds every part as bytes; the parsed trees below reach it only through store, which
    // writeSheet calls at the end.
    OoxmlPackage package;
    QString bookPart, relsPart;
    // book and rels are guaranteed a root by openBook, so bookRoot and relsRoot may dereference
    // it.
    Node book, rels, contentTypes;

    Node &bookRoot() { return *xml::root(book); }
    Node &relsRoot() { return *xml::root(rels); }
    // Null only before openBook adds the list.
    Node *sheets() { return bookRoot().child(u"sheets"); }

    QStringList sheetNames()
    {
        QStringList names;
        if (Node *list = sheets())
            for (const Node &s : list->children)
                if (is(s, u"sheet"))
                    names << s.attribute(QStringLiteral("name"));
        return names;
    }
    /// The target of the book's first relationship of `type`, as a part name.
    QString relatedPart(const QString &type)
    {
        for (const Node &r : relsRoot().children)
            if (is(r, u"Relationship") && r.attribute(QStringLiteral("Type")) == type)
                return targetPart(bookPart, r.attribute(QStringLiteral("Target")));
        return {};
    }
    /// Adds a relationship of the book and returns its id.
    QString relate(const QString &type, const QString &target)
    {
        QStringList ids;
        for (const Node &r : relsRoot().children)
            if (is(r, u"Relationship"))
                ids << r.attribute(QStringLiteral("Id"));
        QString id;
        // The search starts after the count, so with rId1 and rId2 it tries rId3 first. With rId1
        // and rId3 it tries rId3, finds it taken, and gives rId4.
        for (int n = ids.size() + 1; id.isEmpty() || ids.contains(id); ++n)
            id = QStringLiteral("rId%1").arg(n);
        // The new relationship takes the prefix of the relationships root.
        Node r = Node::element(relsRoot().sibling(u"Relationship"));
        r.setAttribute(QStringLiteral("Id"), id);
        r.setAttribute(QStringLiteral("Type"), type);
        r.setAttribute(QStringLiteral("Target"), target);
        relsRoot().children.push_back(std::move(r));
        return id;
    }
    void declareContent(const QString &partName, const QString &contentType)
    {
        Node &types = *xml::root(contentTypes);
        Node o = Node::element(types.sibling(u"Override"));
        // Part names are held without a leading slash, and content types need one. No existing
        // override for the part is looked for.
        o.setAttribute(QStringLiteral("PartName"), u'/' + partName);
        o.setAttribute(QStringLiteral("ContentType"), contentType);
        types.children.push_back(std::move(o));
    }
};

std::optional<Book> openBook(QList<PackagePart> parts)
{
    Book b;
    b.package.parts = std::move(parts);
    const std::optional<Node> packageRels = b.package.parse(QStringLiteral("_rels/.rels"));
    std::optional<Node> types = b.package.parse(QStringLiteral("[Content_Types].xml"));
    if (!packageRels || !types || !xml::root(*types))
        return std::nullopt;
    // The loop does not stop at a match, so of several officeDocument relationships the last one
    // is used.
    if (const Node *rels = xml::root(*packageRels))
        for (const Node &r : rels->children)
            if (is(r, u"Relationship") && r.attribute(QStringLiteral("Type")).endsWith(u"/officeDocument"))
                b.bookPart = targetPart(QString(), r.attribute(QStringLiteral("Target")));
    if (b.bookPart.isEmpty())
        return std::nullopt;
    b.relsPart = relationshipsPart(b.bookPart);
    std::optional<Node> book = b.package.parse(b.bookPart);
    std::optional<Node> rels = b.package.parse(b.relsPart);
    // The part must parse and its root's local name must be "workbook"; anything else is not a
    // workbook.
    if (!book || !xml::root(*book) || xml::root(*book)->localName() != u"workbook")
        return std::nullopt;
    // A missing relationships part is replaced by an empty one, which is written under relsPart
    // when the book is stored.
    if (!rels) { // a book without relationships gets its own part
        rels = xml::parse(part("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>"));
    }
    if (!rels || !xml::root(*rels))
        return std::nullopt;
    b.book = std::move(*book);
    b.rels = std::move(*rels);
    b.contentTypes = std::move(*types);
    // Adding the list here lets writeSheet dereference sheets() without a check.
    if (!b.sheets()) // a workbook of no sheet (the new one) still has the list
        b.bookRoot().children.push_back(Node::element(b.bookRoot().sibling(u"sheets")));
    return b;
}

/// The workbook at `path`: the one there, a new empty one when `path` does not exist (or
/// when a new one is asked for), or why it cannot be read.
std::optional<Book> loadBook(const QString &path, bool fresh, QString *error)
{
    // A path that does not exist is not an error: it yields the empty book, and writeSheet creates
    // the file there.
    if (fresh || !QFileInfo::exists(path))
        return openBook(emptyWorkbook());
    ZipContents zip = readZip(path);
    switch (zip.status) {
    case ZipContents::Status::Ok:
        break;
    case ZipContents::Status::Missing:
    // Both statuses get the same cannot-be-read message.
    case ZipContents::Status::Unreadable:
        *error = QStringLiteral("Файл %1 не читается").arg(shown(path));
        return std::nullopt;
    case ZipContents::Status::NotZip:
        *error = notWorkbook(path);
        return std::nullopt;
    }
    std::optional<Book> book = openBook(std::move(zip.parts));
    if (!book)
        *error = notWorkbook(path);
    return book;
}

/// The index of a cell format showing a date and time, added to the book's styles.
std::optional<int> addDateStyle(Book &b)
{
    // With no styles relationship a new part is made beside the book: styles.xml, or styles2.xml,
    // styles3.xml and so on when that name is taken.
    QString stylesPart = b.relatedPart(StylesType);
    std::optional<Node> styles;
    if (stylesPart.isEmpty()) {
        stylesPart = QDir::cleanPath(QFileInfo(b.bookPart).path() + QStringLiteral("/styles.xml"));
        for (int n = 2; b.package.indexOf(stylesPart) >= 0; ++n)
            stylesPart = QDir::cleanPath(QFileInfo(b.bookPart).path() + QStringLiteral("/styles%1.xml").arg(n));
        // The new part starts from the styles of emptyWorkbook, whatever folder it is stored in.
        for (const PackagePart &p : emptyWorkbook())
            if (p.name == QStringLiteral("xl/styles.xml"))
                styles = xml::parse(p.data);
        // The target is the bare file name because the part lies in the book's own folder.
        b.relate(StylesType, QFileInfo(stylesPart).fileName());
        b.declareContent(stylesPart, StylesContent);
    } else {
        styles = b.package.parse(stylesPart);
    }
    if (!styles || !xml::root(*styles))
        return std::nullopt;
    Node &sheetStyles = *xml::root(*styles);
    Node *xfs = sheetStyles.child(u"cellXfs");
    if (!xfs) {
        sheetStyles.children.push_back(Node::element(sheetStyles.sibling(u"cellXfs")));
        xfs = &sheetStyles.children.back();
    }
    // The xf elements are counted rather than trusting the count attribute. With three xfs the new
    // one sits at index 3, which is returned, and count becomes 4.
    int count = 0;
    for (const Node &x : xfs->children)
        count += is(x, u"xf");
    Node xf = Node::element(xfs->sibling(u"xf"));
    xf.setAttribute(QStringLiteral("numFmtId"), QString::number(DateTimeFormat));
    xf.setAttribute(QStringLiteral("fontId"), QStringLiteral("0"));
    xf.setAttribute(QStringLiteral("fillId"), QStringLiteral("0"));
    xf.setAttribute(QStringLiteral("borderId"), QStringLiteral("0"));
    xf.setAttribute(QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
    xfs->children.push_back(std::move(xf));
    xfs->setAttribute(QStringLiteral("count"), QString::number(count + 1));
    // Stored into the package of the Book passed in; in writeSheet that is the copy, so the
    // original's styles stay untouched.
    b.package.store(stylesPart, *styles);
    return count;
}

/// A text as a cell may hold it: characters XML cannot carry written as _xHHHH_, and an
/// underscore that would read as such an escape escaped itself.
QString cellText(const QString &text)
{
    const auto isHex = [](QChar h) {
        const char16_t u = h.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Seven characters from i are needed: '_', 'x', four hex digits, '_'. The text "_x1234_"
        // becomes "_x005F_x1234_", so a reader restores the literal underscore instead of decoding
        // an escape.
        const bool escapeLike = c == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_' &&
                                std::all_of(text.begin() + i + 2, text.begin() + i + 6, isHex);
        const bool pairedSurrogate = (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ||
                                     (QChar::isLowSurrogate(c) && i > 0 && text[i - 1].isHighSurrogate());
        // Control characters other than tab, LF and CR, the two noncharacters, and a surrogate
        // without its partner are written as _xHHHH_; a character 0x01, for example, becomes
        // "_x0001_". A correct surrogate pair is copied as two units.
        if (escapeLike || (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF ||
            (QChar::isSurrogate(c) && !pairedSurrogate))
            out += QStringLiteral("_x") + QString::number(c, 16).toUpper().rightJustified(4, u'0') + u'_';
        else
            out += QChar(c);
    }
    return out;
}

/// The day number of a date and time as the workbook counts them.
double serialOf(const QDateTime &when)
{
    // Day 0 is 30 December 1899. Noon on 1 January 1900 is 2 days after it plus 0.5, giving 2.5.
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    return double(when.date().toJulianDay() - epoch) + when.time().msecsSinceStartOfDay() / 86400000.0;
}

/// The sheet part: its rows written as they come, column widths after the longest text.
class SheetWriter
{
public:
    // Every column starts 8 characters wide. m_xml writes straight into m_data.
    SheetWriter(int columns, int dateStyle) : m_widths(columns, 8), m_dateStyle(dateStyle), m_xml(&m_data) {}

    /// Whether a date cell was written (and so the date style is needed).
    bool usedDates() const { return m_usedDates; }

    QString addRow(const QVariantList &values)
    {
        // The title row counts, so the limit is reached one data row sooner.
        if (m_rows >= MaxRows)
            return QStringLiteral("Таблица не помещается на лист: больше %1 строк").arg(MaxRows);
        ++m_rows;
        m_xml.writeStartElement(QStringLiteral("row"));
        m_xml.writeAttribute(QStringLiteral("r"), QString::number(m_rows));
        // Values beyond the title count are dropped, because m_widths has one entry per title.
        for (int c = 0; c < values.size() && c < m_widths.size(); ++c)
            if (QString failure = addCell(c, values[c]); !failure.isEmpty())
                return failure;
        m_xml.writeEndElement();
        return {};
    }

    QByteArray finish() const
    {
        // Written by hand around m_data, which has no declaration because the stream writer never
        // started a document.
        QByteArray out("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"");
        out += MainNs.toUtf8() + "\">";
        if (!m_widths.isEmpty()) {
            out += "<cols>";
            for (int c = 0; c < m_widths.size(); ++c)
                out += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>")
                           .arg(c + 1)
                           .arg(std::min(m_widths[c] + 2, 60))
                           .toUtf8();
            out += "</cols>";
        }
        out += "<sheetData>" + m_data + "</sheetData></worksheet>";
        return out;
    }

private:
    QString addCell(int column, const QVariant &v)
    {
        // A null value writes no cell at all, and the column's width stays unchanged.
        if (v.isNull())
            return {};
        const QString ref = reports::columnName(column + 1) + QString::number(m_rows);
        m_xml.writeStartElement(QStringLiteral("c"));
        m_xml.writeAttribute(QStringLiteral("r"), ref);
        const int type = v.metaType().id();
        QString text; // what the reader sees, for the column's width
        if (type == QMetaType::Bool) {
            m_xml.writeAttribute(QStringLiteral("t"), QStringLiteral("b"));
            m_xml.writeTextElement(QStringLiteral("v"), v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
            // The width allows for the longer of the two shown words.
            text = QStringLiteral("FALSE");
        } else if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
            const QDateTime when = type == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
            m_xml.writeAttribute(QStringLiteral("s"), QString::number(m_dateStyle));
            // Seventeen significant digits keep the fraction of the day as the double holds it.
            m_xml.writeTextElement(QStringLiteral("v"), QString::number(serialOf(when), 'g', 17));
            text = QStringLiteral("00.00.0000 00:00");
        } else if (isNumber(type) && std::isfinite(v.toDouble())) {
            // Floating types get the shortest text that reads back as the same double; integer
            // types go through toLongLong.
            text = type == QMetaType::Double || type == QMetaType::Float ? QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest)
                                                                         : QString::number(v.toLongLong());
            m_xml.writeTextElement(QStringLiteral("v"), text);
        } else {
            text = v.toString();
            if (text.size() > MaxCellText)
                return QStringLiteral("Значение в ячейке %1 длиннее %2 знаков").arg(ref).arg(MaxCellText);
            m_xml.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
            m_xml.writeStartElement(QStringLiteral("is"));
            m_xml.writeStartElement(QStringLiteral("t"));
            // xml:space is set only when the text has leading or trailing whitespace that a reader
            // would otherwise drop.
            if (text != text.trimmed())
                m_xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            m_xml.writeCharacters(cellText(text));
            m_xml.writeEndElement();
            m_xml.writeEndElement();
        }
        m_xml.writeEndElement();
        // The width is measured on the text before cellText escapes it.
        m_widths[column] = std::max(m_widths[column], int(text.size()));
        if (type == QMetaType::QDateTime || type == QMetaType::QDate)
            m_usedDates = true;
        return {};
    }

    static bool isNumber(int type)
    {
        switch (type) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        default:
            return false;
        }
    }

    QList<int> m_widths;
    int m_dateStyle;
    int m_rows = 0;
    bool m_usedDates = false;
    // m_data is declared before m_xml and so is constructed first. The writer's constructor is
    // given its address, so this order must stay.
    QByteArray m_data;
    QXmlStreamWriter m_xml;
};

/// The first free name of a new sheet part beside the book.
QString newSheetPart(const Book &b)
{
    const QString book = QFileInfo(b.bookPart).path();
    // A book "xl/workbook.xml" gives "xl/worksheets/". A book at the package root, whose folder is
    // ".", gives "worksheets/".
    const QString folder = (book == u'.' ? QString() : book + u'/') + QStringLiteral("worksheets/");
    QString name;
    for (int n = 1; name.isEmpty() || b.package.indexOf(name) >= 0; ++n)
        name = QDir::cleanPath(folder + QStringLiteral("sheet%1.xml").arg(n));
    return name;
}

} // namespace

QStringList sheetNames(const QString &path, QString *error)
{
    QString failure;
    // Never fresh: a path that does not exist reads as the empty book, so the result is an empty
    // list with an empty error.
    std::optional<Book> book = loadBook(path, false, &failure);
    if (error)
        *error = failure;
    return book ? book->sheetNames() : QStringList();
}

QString sheetNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("Не задано имя листа");
    // The length is counted in UTF-16 units.
    if (name.size() > 31)
        return QStringLiteral("Имя листа \"%1\" длиннее 31 знака").arg(name);
    for (const QChar c : QStringLiteral(":\\/?*[]"))
        if (name.contains(c))
            return QStringLiteral("Имя листа \"%1\" содержит недопустимый знак %2").arg(name, c);
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        return QStringLiteral("Имя листа \"%1\" не может начинаться или кончаться апострофом").arg(name);
    if (name.compare(QStringLiteral("History"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Имя листа \"%1\" зарезервировано").arg(name);
    // An empty result means the name is acceptable.
    return {};
}

QString writeSheet(const QString &path, const QString &sheetName, const SheetTable &table, SheetTarget target)
{
    // These checks, the duplicate check and all the rows are done before the file is touched;
    // every failure up to writeZip returns with nothing written.
    if (QString problem = sheetNameProblem(sheetName); !problem.isEmpty())
        return problem;
    if (table.titles.size() > MaxColumns)
        return QStringLiteral("Таблица не помещается на лист: больше %1 столбцов").arg(MaxColumns);
    QString failure;
    std::optional<Book> opened = loadBook(path, target == SheetTarget::NewWorkbook, &failure);
    if (!opened)
        return failure;
    Book &b = *opened;
    // Names are compared without regard to case, so "Data" clashes with "data".
    for (const QString &existing : b.sheetNames())
        if (existing.compare(sheetName, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Лист \"%1\" уже есть в книге %2").arg(sheetName, shown(path));

    // The styles get a date format only when the sheet has a date: the book as it would be
    // with it is kept aside until then (its parts are shared, not copied).
    Book dated = b;
    const std::optional<int> dateStyle = addDateStyle(dated);
    if (!dateStyle)
        return notWorkbook(path);
    // The date style is known before any row is written, because each date cell names it as it is
    // written.
    SheetWriter sheet(int(table.titles.size()), *dateStyle);
    failure = sheet.addRow(QVariantList(table.titles.begin(), table.titles.end()));
    if (failure.isEmpty() && table.rows)
        failure = table.rows([&sheet](const QVariantList &row) { return sheet.addRow(row); });
    if (!failure.isEmpty())
        return failure;
    if (sheet.usedDates())
        b = std::move(dated);

    const QString sheetPart = newSheetPart(b);
    b.package.parts.append({sheetPart, sheet.finish()});
    b.declareContent(sheetPart, WorksheetContent);
    // The sheet lies in the book's folder, and the target is relative to it.
    const QString bookFolder = QFileInfo(b.bookPart).path();
    // A book in "xl" and the part "xl/worksheets/sheet1.xml" give the target
    // "worksheets/sheet1.xml".
    const QString id = b.relate(WorksheetType, bookFolder == u'.' ? sheetPart : sheetPart.mid(bookFolder.size() + 1));
    // The relationship attribute in whatever prefix the book binds to its namespace.
    Node &root = b.bookRoot();
    QString prefix;
    // The last declaration bound to the relationships namespace wins. When none exists, "r" is
    // tried, then "r1", "r2" and so on while that prefix is taken, and the one chosen is declared
    // on the root.
    for (const auto &[name, value] : root.attributes)
        if (value == RelNs && name.startsWith(QStringLiteral("xmlns:")))
            prefix = name.mid(6);
    if (prefix.isEmpty()) {
        prefix = QStringLiteral("r");
        for (int n = 1; root.hasAttribute(QStringLiteral("xmlns:") + prefix); ++n)
            prefix = QStringLiteral("r%1").arg(n);
        root.setAttribute(QStringLiteral("xmlns:") + prefix, RelNs);
    }
    Node *sheets = b.sheets();
    int sheetId = 0;
    // The new id is one more than the largest existing one: ids 1, 2 and 5 give 6. Sheets without
    // an id count as 0.
    for (const Node &s : sheets->children)
        if (is(s, u"sheet"))
            sheetId = std::max(sheetId, s.attribute(QStringLiteral("sheetId")).toInt());
    Node entry = Node::element(sheets->sibling(u"sheet"));
    entry.setAttribute(QStringLiteral("name"), sheetName);
    entry.setAttribute(QStringLiteral("sheetId"), QString::number(sheetId + 1));
    entry.setAttribute(prefix + QStringLiteral(":id"), id);
    sheets->children.push_back(std::move(entry));

    // The parsed trees are written back into the package only now; the styles part, if dated was
    // chosen, was already stored by addDateStyle.
    b.package.store(b.bookPart, b.book);
    b.package.store(b.relsPart, b.rels);
    b.package.store(QStringLiteral("[Content_Types].xml"), b.contentTypes);
    // The whole package is rewritten, and what writeZip returns is the result.
    return writeZip(path, b.package.parts);
}

} // namespace reports
