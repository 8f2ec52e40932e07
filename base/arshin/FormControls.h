// The controls of the register's forms: a line edit under its caption, a check box, a button,
// each carrying its caption as its accessible name so a screen reader (or a test) finds it by
// what the operator reads.
#pragma once

#include <QString>

#include <functional>

class QCheckBox;
class QDialog;
class QHBoxLayout;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace base::arshinForms {

/// A line edit named `name` in a row of `form` under `caption`, with `placeholder` showing
/// the expected form while it is empty.
QLineEdit *labelledEdit(QWidget *parent, QFormLayout *form, const QString &name, const QString &caption,
                        const QString &placeholder = {});
QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &caption);
QPushButton *button(QWidget *parent, const QString &name, const QString &caption);

/// "OK" (the default button) and "Отмена" (rejects) at the right of a row for the foot of
/// `dialog`; the caller connects OK.
QHBoxLayout *okCancelRow(QDialog *dialog, QPushButton **ok, QPushButton **cancel);
/// F1 anywhere in `dialog` runs `showHelp`.
void addHelpKey(QDialog *dialog, std::function<void()> showHelp);

/// The help context of the register's pages (the export, the lab form, the types' group).
inline constexpr int HelpContext = 10;

} // namespace base::arshinForms
