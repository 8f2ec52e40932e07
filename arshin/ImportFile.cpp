/*
 * Writes verification results as the register's import XML and names the files they are split
 * into. Writer wraps a QXmlStreamWriter over a byte array. document opens the root application
 * element and calls result for each ImportResult, which writes its elements in a fixed order, all
 * in ImportNamespace.
 */
#include "arshin/ImportFile.h"

#include <QXmlStreamWriter>

namespace arshin {

namespace {

class Writer
{
public:
    explicit Writer(QByteArray *bytes) : m_xml(bytes) { m_xml.setAutoFormatting(true); }

    void document(const QList<ImportResult> &results)
    {
        m_xml.writeStartDocument();
        // One prefix for every element, the root's declaration included.
        m_xml.writeNamespace(ImportNamespace, QStringLiteral("vrf"));
        m_xml.writeStartElement(ImportNamespace, QStringLiteral("application"));
        for (const ImportResult &r : results)
            result(r);
        m_xml.writeEndElement();
        m_xml.writeEndDocument();
    }

private:
    void start(const char *name) { m_xml.writeStartElement(ImportNamespace, QLatin1String(name)); }
    void end() { m_xml.writeEndElement(); }
    void text(const char *name, const QString &value) { m_xml.writeTextElement(ImportNamespace, QLatin1String(name), value); }
    // A blank optional value leaves the element out entirely rather than writing it empty.
    void optional(const char *name, const QString &value)
    {
        if (!value.trimmed().isEmpty())
            text(name, value);
    }
    // Booleans are written as the literal texts true and false.
    void flag(const char *name, bool value) { text(name, value ? QStringLiteral("true") : QStringLiteral("false")); }

    // Element order follows the import format and must be kept. validDate appears only when set,
    // and exactly one of applicable or inapplicable is written.
    void result(const ImportResult &r)
    {
        start("result");
        start("miInfo");
        start("singleMI");
        text("mitypeNumber", r.mitypeNumber);
        text("manufactureNum", r.manufactureNum);
        text("modification", r.modification);
        end();
        end();
        text("signCipher", r.signCipher);
        text("miOwner", r.owner);
        text("vrfDate", dateText(r.vrfDate, r.vrfOffset));
        if (r.validDate)
            text("validDate", dateText(*r.validDate, r.validOffset));
        text("type", QString::number(r.type));
        // calibration is always written false.
        flag("calibration", false);
        if (r.applicable) {
            start("applicable");
            flag("signPass", r.signPass);
            flag("signMi", r.signMi);
            end();
        } else {
            start("inapplicable");
            text("reasons", r.reasons);
            end();
        }
        text("docTitle", r.docTitle);
        optional("metrologist", r.metrologist);
        start("means");
        start("mieta");
        text("number", r.etalonNumber);
        end();
        end();
        start("conditions");
        text("temperature", r.conditions.temperature);
        text("pressure", r.conditions.pressure);
        text("hymidity", r.conditions.humidity);
        optional("other", r.conditions.other);
        end();
        optional("additional_info", r.additionalInfo);
        end();
    }

    QXmlStreamWriter m_xml;
};

} // namespace

QByteArray importDocument(const QList<ImportResult> &results)
{
    QByteArray bytes;
    // The Writer is a temporary whose QXmlStreamWriter writes into bytes, which holds the whole
    // document once document returns.
    Writer(&bytes).document(results);
    return bytes;
}

QStringList importFileNames(const QString &base, qsizetype count)
{
    if (count <= 0)
        return {};
    // Up to ResultsPerFile results fit in one file without a part suffix: 5000 gives BASE.xml,
    // while 5001 gives BASE_part_1.xml and BASE_part_2.xml.
    if (count <= ResultsPerFile)
        return {base + QStringLiteral(".xml")};
    QStringList names;
    // Parts are numbered from 1, and the loop runs while the part's first result index,
    // (part-1)*ResultsPerFile, is below count.
    for (qsizetype part = 1; (part - 1) * ResultsPerFile < count; ++part)
        names << QStringLiteral("%1_part_%2.xml").arg(base).arg(part);
    return names;
}

} // namespace arshin
