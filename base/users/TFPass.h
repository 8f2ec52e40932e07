// The form "Введите имя пользователя и пароль": the login at start, the new user's name and
// password when a user is added, and the password of the account being deleted.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class Prompts;

namespace base {

class UserStore;

class TFPass : public QDialog
{
    Q_OBJECT
public:
    explicit TFPass(UserStore &users, QWidget *parent = nullptr);

    /// Prepares each showing: the password is emptied; "User" is put in when that account
    /// has an empty password, unless the name is locked for a deletion.
    void FormShow();
    /// FormShow, then the form modally; true on OK.
    bool showModal(Prompts &prompts);

    /// For a deletion: shows `name` and keeps it from being edited until unlockUserName.
    void lockUserName(const QString &name);
    void unlockUserName();

    QString userName() const;
    QString password() const;

    QLineEdit *User;    ///< "Пользователь"
    QLineEdit *Pass;    ///< "Пароль", shown as '*'
    QPushButton *BitBtn;  ///< OK
    QPushButton *BitBtn1; ///< Cancel

private:
    UserStore &m_users;
};

} // namespace base
