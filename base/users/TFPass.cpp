/*
 * Builds the name-and-password dialog: two labelled edits over OK and Cancel buttons. FormShow
 * resets the form before each showing, and showModal runs it through Prompts. For a deletion, the
 * name can be locked read-only with lockUserName and freed with unlockUserName. While the name is
 * unlocked, FormShow fills in DefaultUserName when the store says that account matches an empty
 * password.
 */
#include "base/users/TFPass.h"

#include "base/users/UserStore.h"
#include "common/Prompts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace base {

namespace {

QLineEdit *labelledEdit(QWidget *parent, QFormLayout *form, const QString &name, const QString &caption)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    auto *label = new QLabel(caption, parent);
    // The buddy lets the label's text and mnemonic lead focus to its edit.
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}

QPushButton *button(QWidget *parent, const QString &text, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

TFPass::TFPass(UserStore &users, QWidget *parent) : QDialog(parent), m_users(users)
{
    setObjectName(QStringLiteral("TFPass"));
    setWindowTitle(QStringLiteral("Введите имя пользователя и пароль"));
    // Together with the fixed-size constraint on the layout, the dialog cannot be resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto *form = new QFormLayout;
    User = labelledEdit(this, form, QStringLiteral("User"), QStringLiteral("Пользователь"));
    Pass = labelledEdit(this, form, QStringLiteral("Pass"), QStringLiteral("Пароль"));
    Pass->setEchoMode(QLineEdit::Password);
    // The mask is '*' on every platform, whatever the style would draw.
    Pass->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    BitBtn = button(this, QStringLiteral("OK"), QStringLiteral("BitBtn"));
    BitBtn1 = button(this, QStringLiteral("Отмена"), QStringLiteral("BitBtn1"));
    // As the default button, OK is pressed by Enter from either edit.
    BitBtn->setDefault(true);
    connect(BitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn);
    buttons->addWidget(BitBtn1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFPass::FormShow()
{
    // Emptied on every showing, so an earlier entry never reappears.
    Pass->clear();
    if (!User->isReadOnly() && m_users.matchesStored(DefaultUserName, QString()))
        User->setText(DefaultUserName);
    // The operator types where something is missing: the name, or else the password.
    if (User->isReadOnly() || !User->text().isEmpty())
        Pass->setFocus();
    else
        User->setFocus();
}

bool TFPass::showModal(Prompts &prompts)
{
    FormShow();
    return prompts.execDialog(*this);
}

void TFPass::lockUserName(const QString &name)
{
    User->setText(name);
    User->setReadOnly(true);
}

void TFPass::unlockUserName()
{
    User->setReadOnly(false);
}

QString TFPass::userName() const { return User->text(); }
QString TFPass::password() const { return Pass->text(); }

} // namespace base
