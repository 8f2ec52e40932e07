// A protocol as a PDF, made from the same header record and table the workbook is filled
// from, for an operator who has no spreadsheet program: the header lines of the protocol, the
// steps with every position's mean, deviation and verdict (positions beyond the page width go
// on in further parts of the table under the step number and kind), who verified and the
// signature line. Written beside the workbook when the registry asks for it.
#pragma once

#include "report/ReportEngine.h"

#include <QString>

class RegistryIni;

namespace reports {

/// The registry value (under the protocol data key) that has a PDF written beside each
/// protocol workbook ("1"); anything else, or none, writes none.
inline const QString PdfBesideWorkbookValue = QStringLiteral("protocolPdf");

bool pdfBesideWorkbook(const RegistryIni &registry);

/// `workbookPath` with ".pdf" for ".xlsx"; "… (2).pdf", (3)… when that name is taken, so an
/// earlier protocol is never replaced.
QString pdfPathBeside(const QString &workbookPath);

/// Group: a stand's meters side by side, three lines a step (mean, deviation, verdict), the
/// serial numbers over their columns. Single: one meter, its serial number, place and
/// conclusion in the header.
enum class ProtocolLayout { Group, Single };

/// Writes the protocol of `header` and `table` (the columns of the report table, found by
/// name) with `positions` meters into `outputPath`. Empty on success; else a message naming
/// the file. The file appears whole or not at all.
QString makeProtocolPdf(const QString &outputPath, ProtocolLayout layout, const ReportHeader &header,
                        const ReportTable &table, int positions);

/// A value as the protocol prints it: numbers in the default locale's format without digit
/// grouping and without trailing zeros (no binary noise: 11, not 11.000000000000002), the
/// rest as its text.
QString protocolText(const QVariant &value);

/// A mean error or deviation as the protocol prints it: three decimals in the default
/// locale's format.
QString errorText(double value);

} // namespace reports
