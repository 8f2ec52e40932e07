// What reads workbooks a user or a spreadsheet program wrote: the parts' XML and the formulas
// in their cells. The XML reader never fails on any bytes and what it writes reads back the
// same; rewriting a formula's references never fails, keeps a formula without references as it
// was, and an identity rewrite gives the formula back.
#include "report/ReportRefs.h"
#include "report/ReportXml.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    const QByteArray bytes = in.rest();
    if (mode % 2 == 0) {
        if (const auto document = reports::xml::parse(bytes)) {
            const QByteArray written = reports::xml::write(*document);
            const auto again = reports::xml::parse(written);
            fuzz::require(again.has_value(), "what the XML writer writes reads back");
            fuzz::require(reports::xml::write(*again) == written, "the XML reads back the same");
        }
        return 0;
    }
    const QString formula = QString::fromUtf8(bytes);
    const QString same = reports::rewriteFormula(formula, [](const reports::FormulaRef &r) { return r; });
    fuzz::require(same == formula, "an identity rewrite gives the formula back");
    const reports::Band band{reports::Band::Axis::Rows, 3, 4, 1 + mode / 2 % 4};
    (void)reports::moveFormula(formula, QStringLiteral("Лист1"), QStringLiteral("Лист1"), band, -1);
    (void)reports::offsetFormula(formula, mode / 8 % 5, mode / 40 % 3);
    (void)reports::parseSheetArea(formula);
    return 0;
}
