/*
 * Shows the stored user names with Add, Delete and Close buttons. Both Add and Delete reuse the
 * shared TFPass dialog, and every path through them ends by reloading the list with FormShow. Add
 * reads a name and password, then refuses an empty or existing name before storing. Delete locks
 * the chosen name in TFPass, asks for confirmation, and checks that user's password unless isAdmin
 * is true. In every case, including cancelling or answering no, it then clears the password and
 * unlocks the name.
 */
#include "base/users/TFUsers.h"

#include "base/users/TFPass.h"
#include "base/users/UserStore.h"
#include "common/Prompts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace base {

namespace {

QPushButton *button(QWidget *parent, const QString &text, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

TFUsers::TFUsers(UserStore &users, TFPass &pass, Prompts &prompts, QWidget *parent)
    : QDialog(parent), m_users(users), m_pass(pass), m_prompts(prompts)
{
    setObjectName(QStringLiteral("TFUsers"));
    setWindowTitle(QStringLiteral("Пользователи"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    ListBoxUsers = new QListWidget(this);
    ListBoxUsers->setObjectName(QStringLiteral("ListBoxUsers"));
    ListBoxUsers->setAccessibleName(windowTitle());
    Button1 = button(this, QStringLiteral("Добавить"), QStringLiteral("Button1"));
    Button2 = button(this, QStringLiteral("Удалить"), QStringLiteral("Button2"));
    Button3 = button(this, QStringLiteral("Закрыть"), QStringLiteral("Button3"));
    connect(Button1, &QPushButton::clicked, this, &TFUsers::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFUsers::Button2Click);
    // Close simply accepts; the add and delete steps have already written the store themselves.
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(Button3);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(ListBoxUsers);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFUsers::FormShow()
{
    ListBoxUsers->clear();
    ListBoxUsers->addItems(m_users.names());
}

void TFUsers::showModal()
{
    FormShow();
    m_prompts.execDialog(*this);
}

void TFUsers::Button1Click()
{
    // The previous name is cleared, though TFPass::FormShow may still fill in DefaultUserName.
    m_pass.User->clear();
    const bool accepted = m_pass.showModal(m_prompts);
    const QString name = m_pass.userName();
    const QString password = m_pass.password();
    m_pass.Pass->clear(); // a typed password is kept no longer than it is needed
    // Name and password are read before this check, so the password field is emptied even on
    // Cancel.
    if (!accepted)
        return;
    // Checks run in order: a blank or whitespace-only name, then an existing name, then a failure
    // by the store to save. Only the first problem found is reported.
    if (name.trimmed().isEmpty()) {
        // A nameless value would be the key's default value, not an account anyone can pick.
        m_prompts.warning(QString(), QStringLiteral("Введите имя пользователя!"));
    } else if (m_users.exists(name)) {
        m_prompts.warning(QString(), QStringLiteral("Пользователь с таким именем уже существует!"));
    } else if (!m_users.add(name, password)) {
        m_prompts.error(QString(), QStringLiteral("Пользователь не сохранён: ") + m_users.lastError());
    }
    FormShow();
}

void TFUsers::Button2Click()
{
    const QListWidgetItem *item = ListBoxUsers->currentItem();
    // Without a selected item, the method returns before TFPass is touched.
    if (!item || !item->isSelected())
        return;
    const QString name = item->text();
    // The name is locked before the question, so any password prompt that follows shows that name
    // and cannot change it.
    m_pass.lockUserName(name);
    if (m_prompts.question(QString(), QStringLiteral("Удалить пользователя?"))) {
        if (m_users.isAdmin()) {
            deleteUser(name);
        } else if (m_pass.showModal(m_prompts)) {
            if (m_users.CheckLogin(name, m_pass.password()))
                deleteUser(name);
            else
                m_prompts.error(QString(), QStringLiteral("Неправильный пароль!"));
        }
    }
    // This runs on every path after the lock, so TFPass returns unlocked and empty for the next
    // login or addition.
    m_pass.Pass->clear();
    m_pass.unlockUserName();
    FormShow();
}

void TFUsers::deleteUser(const QString &name)
{
    if (!m_users.remove(name))
        m_prompts.error(QString(), QStringLiteral("Пользователь не удалён: ") + m_users.lastError());
}

} // namespace base
