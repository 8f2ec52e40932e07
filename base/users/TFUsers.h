// The form "Пользователи" (menu "Настройки" → "Пользователи"): the stored users, adding one
// and deleting one. The list is read afresh from the registry whenever it is shown and after
// every change.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;
class Prompts;

namespace base {

class TFPass;
class UserStore;

class TFUsers : public QDialog
{
    Q_OBJECT
public:
    TFUsers(UserStore &users, TFPass &pass, Prompts &prompts, QWidget *parent = nullptr);

    /// Reloads the list from the registry.
    void FormShow();
    /// FormShow, then the form modally until "Закрыть".
    void showModal();

    /// "Добавить": name and password through the login form; a name that exists is refused.
    void Button1Click();
    /// "Удалить": the selected user, after a question and, unless the built-in administrator
    /// has logged in, that user's password.
    void Button2Click();

    QListWidget *ListBoxUsers;
    QPushButton *Button1; ///< "Добавить"
    QPushButton *Button2; ///< "Удалить"
    QPushButton *Button3; ///< "Закрыть"

private:
    /// Deletes `name`, telling the operator when the registry refused it.
    void deleteUser(const QString &name);

    UserStore &m_users;
    TFPass &m_pass;
    Prompts &m_prompts;
};

} // namespace base
