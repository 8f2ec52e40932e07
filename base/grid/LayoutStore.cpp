/*
 * Reads and writes a WindowLayout as values in one registry section per window, named LayoutKey, a
 * backslash and the window name. load takes the Width value as the sign that a layout was ever
 * stored and falls back to a default for each missing value. store hands every value to a single
 * writeStrings call.
 */
#include "base/grid/LayoutStore.h"

#include "common/RegistryIni.h"

namespace base {

namespace {

QString section(const QString &window)
{
    return LayoutKey + QLatin1Char('\\') + window;
}

QString columnValue(const QString &grid, int column)
{
    // Example: grid DBGrid1, column 3 gives the value name DBGrid1.Column3.Width.
    return QStringLiteral("%1.Column%2.Width").arg(grid).arg(column);
}

} // namespace

std::optional<WindowLayout> WindowLayout::load(const RegistryIni &registry, const QString &window,
                                               const QMap<QString, int> &columnCounts)
{
    const QString s = section(window);
    // Without Width nothing is read, so the caller keeps its own defaults.
    if (!registry.valueExists(s, QStringLiteral("Width")))
        return std::nullopt;
    WindowLayout l;
    l.normalGeometry = QRect(registry.readInteger(s, QStringLiteral("Left"), 0), registry.readInteger(s, QStringLiteral("Top"), 0),
                             registry.readInteger(s, QStringLiteral("Width"), 640),
                             registry.readInteger(s, QStringLiteral("Height"), 480));
    l.pixelsPerInch = registry.readInteger(s, QStringLiteral("PixelsPerInch"), 96);
    const int state = registry.readInteger(s, QStringLiteral("WindowState"), Maximized);
    // Any stored number other than Normal or Minimized becomes Maximized, so the cast never yields
    // a value outside State.
    l.state = (state == Normal || state == Minimized) ? State(state) : Maximized;
    l.activeControl = registry.readString(s, QStringLiteral("ActiveControl"), QString());
    for (auto it = columnCounts.begin(); it != columnCounts.end(); ++it) {
        QList<int> widths;
        // Columns are numbered from 1, as store writes them; a width missing from the registry
        // reads as 0.
        for (int c = 1; c <= it.value(); ++c)
            widths << registry.readInteger(s, columnValue(it.key(), c), 0);
        l.columnWidths.insert(it.key(), widths);
    }
    return l;
}

bool WindowLayout::store(RegistryIni &registry, const QString &window) const
{
    QList<QPair<QString, QString>> values{
        {QStringLiteral("Left"), QString::number(normalGeometry.left())},
        {QStringLiteral("Top"), QString::number(normalGeometry.top())},
        {QStringLiteral("Width"), QString::number(normalGeometry.width())},
        {QStringLiteral("Height"), QString::number(normalGeometry.height())},
        {QStringLiteral("PixelsPerInch"), QString::number(pixelsPerInch)},
        {QStringLiteral("WindowState"), QString::number(int(state))},
        {QStringLiteral("ActiveControl"), activeControl}};
    for (auto it = columnWidths.begin(); it != columnWidths.end(); ++it)
        for (int c = 0; c < it.value().size(); ++c)
            values.append({columnValue(it.key(), c + 1), QString::number(it.value()[c])});
    return registry.writeStrings(section(window), values);
}

} // namespace base
