#include "base/reports/ArchiveProtocols.h"

#include "base/shell/TFExpert.h"

namespace base {

void buildGroupProtocol(TFExpert &frame)
{
    frame.notYetAvailable();
}

void buildSingleProtocol(TFExpert &frame)
{
    frame.notYetAvailable();
}

} // namespace base
