// The save dialog of "Экспорт", "Сохранить как" and "Сохранить в PDF": the dialog's own window on
// every platform, so that its result reads the same wherever it runs, and replacing a file
// asked about only once the file's final name (with its extension) is known.
#pragma once

#include <QString>
#include <QStringList>

class Prompts;
class QFileDialog;

namespace base {

/// Sets `dialog` up for saving under the component name `name` with its filters.
void prepareSaveDialog(QFileDialog &dialog, const QString &name, const QStringList &filters);
/// The file chosen in an accepted dialog; empty when none was (a folder is no file).
QString chosenFile(const QFileDialog &dialog);
/// True when `path` does not exist yet or the user agrees to replace it.
bool mayReplace(Prompts &prompts, const QString &path);

} // namespace base
