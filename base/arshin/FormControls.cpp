/*
 * Builds the register forms' controls so that each carries an object name and its caption as
 * accessible name. labelledEdit also names its label "L" followed by the edit's name, and adds the
 * pair to the form as one row. okCancelRow hands both buttons back through its out-parameters, so
 * the caller can wire OK.
 */
#include "base/arshin/FormControls.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace base::arshinForms {

QLineEdit *labelledEdit(QWidget *parent, QFormLayout *form, const QString &name, const QString &caption,
                        const QString &placeholder)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    edit->setPlaceholderText(placeholder);
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("L") + name);
    // If the caption holds a mnemonic, the label's shortcut moves the focus to the edit.
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}

QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setAccessibleName(caption);
    return box;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAccessibleName(caption);
    return b;
}

QHBoxLayout *okCancelRow(QDialog *dialog, QPushButton **ok, QPushButton **cancel)
{
    *ok = button(dialog, QStringLiteral("BOk"), QStringLiteral("OK"));
    *cancel = button(dialog, QStringLiteral("BCancel"), QStringLiteral("Отмена"));
    (*ok)->setDefault(true);
    // Only Cancel is connected here, and it rejects the dialog directly. OK is left to the
    // caller's own check-then-accept slot.
    QObject::connect(*cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(*ok);
    row->addWidget(*cancel);
    return row;
}

void addHelpKey(QDialog *dialog, std::function<void()> showHelp)
{
    auto *help = new QAction(dialog);
    help->setObjectName(QStringLiteral("AHelpTopic"));
    help->setShortcut(Qt::Key_F1);
    dialog->addAction(help);
    // The action belongs to the dialog, so F1 reaches it while any child has the focus. Because
    // the dialog is the context, the connection ends when the dialog is destroyed.
    QObject::connect(help, &QAction::triggered, dialog, std::move(showHelp));
}

} // namespace base::arshinForms
