#include "base/arshin/FormControls.h"

#include <QCheckBox>
#include <QFormLayout>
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

} // namespace base::arshinForms
