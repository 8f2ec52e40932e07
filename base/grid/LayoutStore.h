// Where the database program keeps its windows' layouts: one registry key per window under
// "SoftWare\TKB_710 v2.0" with its position and size when not maximized, the screen's
// pixels per inch they were measured in, its window state, its active control and the
// widths of chosen grid columns.
#pragma once

#include <QList>
#include <QMap>
#include <QRect>
#include <QString>
#include <optional>

class RegistryIni;

namespace base {

inline const QString LayoutKey = QStringLiteral("SoftWare\\TKB_710 v2.0");

struct WindowLayout
{
    enum State { Normal = 0, Minimized = 1, Maximized = 2 };

    QRect normalGeometry;  ///< left, top, width, height in the MDI area
    int pixelsPerInch = 96;
    State state = Maximized;
    QString activeControl; ///< component name
    /// Widths of the first columns of a grid, by the grid's component name.
    QMap<QString, QList<int>> columnWidths;

    /// The layout stored for window `window` (section LayoutKey\window); nullopt when none
    /// was. `columnCounts`: how many column widths each grid keeps.
    static std::optional<WindowLayout> load(const RegistryIni &registry, const QString &window,
                                            const QMap<QString, int> &columnCounts);
    /// Writes the layout in one store; false when the registry could not be written.
    bool store(RegistryIni &registry, const QString &window) const;
};

} // namespace base
