// The protocols made from the archive: the group protocol of the current run (one workbook
// per stand from GReport.xlsx) and the protocol of the current meter (Report.xlsx), each from
// the working folder's template into "Протоколы", numbered from the protocol data panel.
#pragma once

namespace base {

class TFExpert;

/// "Групповой протокол в MSExcel": the archive's current run (ADOMeasure).
void buildGroupProtocol(TFExpert &frame);
/// "Протокол в MSExcel": the archive's current meter (ADOPosition).
void buildSingleProtocol(TFExpert &frame);

} // namespace base
