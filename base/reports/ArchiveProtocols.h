// The protocols made from the archive: the group protocol of the current run (one workbook
// per stand from GReport.xlsx) and the protocol of the current meter (Report.xlsx), each from
// the working folder's template into "Протоколы", numbered from the protocol data panel.
#pragma once

class Prompts;
class RegistryIni;

namespace base {

class SFDataProt;
class TDM;

/// What a protocol from the archive is made with: the boxes, the data module, the protocol
/// data panel and the registry (where to open workbooks, whether a PDF goes beside them).
struct ProtocolDesk
{
    Prompts &prompts;
    TDM &dm;
    SFDataProt &panel;
    RegistryIni &registry;
};

/// "Групповой протокол в MSExcel": the archive's current run (ADOMeasure).
void buildGroupProtocol(const ProtocolDesk &desk);
/// "Протокол в MSExcel": the archive's current meter (ADOPosition).
void buildSingleProtocol(const ProtocolDesk &desk);

} // namespace base
