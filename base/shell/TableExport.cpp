#include "base/shell/TableExport.h"

#include "base/shell/TFExpert.h"

namespace base {

void exportTable(TFExpert &frame, DBGrid &)
{
    frame.notYetAvailable();
}

void saveGridAs(TFExpert &frame, DBGrid &)
{
    frame.notYetAvailable();
}

} // namespace base
