/*
 * Sets up a Qt file dialog for saving, reads the file it returned, and asks before an existing
 * file is replaced. The dialog is told not to confirm overwrites, so the caller asks through
 * mayReplace once the final path is known.
 */
#include "base/grid/SaveDialog.h"

#include "base/data/Caption.h"
#include "common/Prompts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace base {

void prepareSaveDialog(QFileDialog &dialog, const QString &name, const QStringList &filters)
{
    dialog.setObjectName(name);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(filters);
}

QString chosenFile(const QFileDialog &dialog)
{
    const QString file = dialog.selectedFiles().value(0);
    // No selection, or a selected folder, gives an empty string, which callers take as nothing
    // chosen.
    return file.isEmpty() || QFileInfo(file).isDir() ? QString() : file;
}

bool mayReplace(Prompts &prompts, const QString &path)
{
    return !QFileInfo::exists(path) ||
           prompts.question(BaseTitle, QStringLiteral("Файл %1 уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(path)));
}

} // namespace base
