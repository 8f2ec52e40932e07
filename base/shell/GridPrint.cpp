#include "base/shell/GridPrint.h"

#include "base/shell/TFExpert.h"

namespace base {

void printGrid(TFExpert &frame, DBGrid &)
{
    frame.notYetAvailable();
}

void previewGrid(TFExpert &frame, DBGrid &)
{
    frame.notYetAvailable();
}

} // namespace base
