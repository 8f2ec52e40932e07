#include "arshin/ArshinExport.h"

namespace arshin {

QString skipText(SkipReason) { return {}; }
int ExportSummary::skippedTotal() const { return 0; }
QString ExportSummary::text() const { return {}; }
QStringList optionProblems(const ExportOptions &) { return {}; }
ExportSummary exportResults(QSqlDatabase &, const ExportOptions &) { return {}; }

} // namespace arshin
