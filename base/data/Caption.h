// The database program's caption, on its main window and on every box any of its rooms shows.
#pragma once

#include <QString>

namespace base {

inline const QString BaseTitle = QStringLiteral("База данных TK710");

} // namespace base
