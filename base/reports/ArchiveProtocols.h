// The protocols made from the archive: the group protocol of the current run (one workbook
// per stand) and the protocol of the current meter.
#pragma once

namespace base {

class TFExpert;

/// "Групповой протокол в MSExcel": the archive's current run.
void buildGroupProtocol(TFExpert &frame);
/// "Протокол в MSExcel": the archive's current meter.
void buildSingleProtocol(TFExpert &frame);

} // namespace base
