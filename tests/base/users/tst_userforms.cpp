// The login form, the login at start and the user form: what each showing puts in the form,
// one attempt at login, adding and deleting users with every message, and the list kept in
// step with the registry.
#include "base/users/Login.h"
#include "base/users/PasswordHash.h"
#include "tests/base/users/UsersFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <algorithm>

using usertests::Secret;
using usertests::SecretHash;
using usertests::Users;

namespace {

// The login form's window title; the prompt recorder lists each showing of the login form under
// it, so it is the first or only text wherever that form appears.
const QString PassTitle = QStringLiteral("Введите имя пользователя и пароль");
// The yes/no question asked before a deletion; every deleteUser row expects it as its first
// prompt.
const QString Question = QStringLiteral("Удалить пользователя?");

// Reads the list widget's names top to bottom, so a test can compare them with store.names() and
// see that the list is kept in step with the registry.
QStringList listed(const base::TFUsers &form)
{
    QStringList out;
    for (int i = 0; i < form.ListBoxUsers->count(); ++i)
        out << form.ListBoxUsers->item(i)->text();
    return out;
}

/// A dialog answer that types into the login form and presses OK or Cancel.
std::function<bool(QDialog &)> typeAndPress(const QString *user, const QString &password, bool ok)
{
    // Captures by value: the password is copied, but for the name only the pointer is, so the
    // QString it points at must live until the dialog is shown. A null pointer leaves the name
    // field as the form set it, which is what deletion needs, since there the field is locked.
    return [=](QDialog &dialog) {
        // The cast relies on the dialog handed to the answer being the login form.
        auto &pass = static_cast<base::TFPass &>(dialog);
        if (user)
            pass.User->setText(*user);
        pass.Pass->setText(password);
        (ok ? pass.BitBtn : pass.BitBtn1)->click();
        // Reports whether the click closed the dialog as accepted: true after OK, false after
        // Cancel.
        return pass.result() == QDialog::Accepted;
    };
}

} // namespace

class TstUserForms : public QObject
{
    Q_OBJECT
private slots:
    void formsCarryTheirNamesAndCaptions();
    void firstStartFillsInTheDefaultUser();
    void defaultUserWithPasswordIsNotFilledIn();
    void login_data();
    void login();
    void addUser_data();
    void addUser();
    void deleteUser_data();
    void deleteUser();
    void deleteWithoutSelectionDoesNothing();
    void failedDeleteIsReported();
};

void TstUserForms::formsCarryTheirNamesAndCaptions()
{
    Users u;
    QCOMPARE(u.pass.objectName(), QString("TFPass"));
    QCOMPARE(u.pass.windowTitle(), PassTitle);
    // For each of the two edits, the accessible name must equal the caption, and some label with
    // that same text must have the edit as its buddy.
    for (const auto &[edit, caption] : {std::pair{u.pass.User, QString("Пользователь")}, {u.pass.Pass, QString("Пароль")}}) {
        QCOMPARE(edit->accessibleName(), caption);
        const auto labels = u.pass.findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [&](QLabel *l) { return l->buddy() == edit && l->text() == caption; }));
    }
    QCOMPARE(u.pass.findChild<QLineEdit *>("User"), u.pass.User);
    QCOMPARE(u.pass.findChild<QLineEdit *>("Pass"), u.pass.Pass);
    QCOMPARE(u.pass.Pass->echoMode(), QLineEdit::Password);
    // The masking character is read from the style's hint for that edit, so it checks what the
    // user sees, not only the echo mode.
    QCOMPARE(u.pass.Pass->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, u.pass.Pass), int('*'));
    QCOMPARE(u.pass.findChild<QPushButton *>("BitBtn")->text(), QString("OK"));
    QCOMPARE(u.pass.findChild<QPushButton *>("BitBtn1")->text(), QString("Отмена"));

    QCOMPARE(u.form.objectName(), QString("TFUsers"));
    QCOMPARE(u.form.windowTitle(), QString("Пользователи"));
    QVERIFY(u.form.findChild<QListWidget *>("ListBoxUsers"));
    QCOMPARE(u.form.findChild<QPushButton *>("Button1")->text(), QString("Добавить"));
    QCOMPARE(u.form.findChild<QPushButton *>("Button2")->text(), QString("Удалить"));
    QCOMPARE(u.form.findChild<QPushButton *>("Button3")->text(), QString("Закрыть"));
}

void TstUserForms::firstStartFillsInTheDefaultUser()
{
    Users u;
    // A first start writes "User" with an empty password, which is the case in which the form
    // fills in the name.
    QVERIFY(u.store.ensureDefaultUser());
    // Leftover text in the password field, to show that the showing clears it.
    u.pass.Pass->setText("осталось с прошлого раза");
    // The checks sit in a lambda that is called at once because QCOMPARE returns from the function
    // it is in; a failure then leaves the inner void lambda, not the bool-returning handler.
    u.prompts.onDialog([&](QDialog &) {
        [&] {
            QCOMPARE(u.pass.User->text(), QString("User"));
            QCOMPARE(u.pass.Pass->text(), QString());
        }();
        u.pass.BitBtn->click();
        return true;
    });
    // OK with "User" and an empty password logs in, so the only prompt is the form's own title and
    // no error follows; "User" is no administrator.
    QVERIFY(base::runLogin(u.prompts, u.store, u.pass));
    QCOMPARE(u.prompts.texts(), QStringList{PassTitle});
    QVERIFY(!u.store.isAdmin());
}

void TstUserForms::defaultUserWithPasswordIsNotFilledIn()
{
    Users u;
    // "User" now holds a hash, meaning it has a password, so the form must not fill the name in.
    u.put("User", SecretHash);
    u.pass.User->setText("Иван"); // what the field had keeps
    // A byte snapshot of the registry file: FormShow may only read it, which is checked after both
    // showings.
    const QByteArray before = u.fileBytes();
    u.pass.FormShow();
    QCOMPARE(u.pass.User->text(), QString("Иван"));
    u.pass.User->clear();
    u.pass.FormShow();
    QCOMPARE(u.pass.User->text(), QString());
    QCOMPARE(u.fileBytes(), before);
    QVERIFY(!u.store.isAdmin());

    // Even an old scrambled entry of "User" is only looked at by the form, never rewritten.
    u.put("User", base::ScramblePassword("User", "x"));
    const QByteArray scrambled = u.fileBytes();
    u.pass.FormShow();
    QCOMPARE(u.fileBytes(), scrambled);
}

void TstUserForms::login_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<bool>("admin");
    // Only the administrator row sets the flag. Cancel fails even with the right password, and a
    // failure leaves the flag clear.
    QTest::newRow("stored user") << "Петров" << Secret << true << true << false;
    QTest::newRow("administrator") << "Администратор" << "KR4Q_MXZ" << true << true << true;
    QTest::newRow("wrong password") << "Петров" << "секрет1" << true << false << false;
    QTest::newRow("unknown user") << "Сидоров" << Secret << true << false << false;
    QTest::newRow("cancel with the right password") << "Петров" << Secret << false << false << false;
}

void TstUserForms::login()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, ok);
    QFETCH(bool, passes);
    QFETCH(bool, admin);
    Users u;
    u.put("Петров", SecretHash);
    u.prompts.onDialog(typeAndPress(&user, password, ok));
    QCOMPARE(base::runLogin(u.prompts, u.store, u.pass), passes);
    QCOMPARE(u.store.isAdmin(), admin);
    // Whatever the outcome, the form is shown once. Only an OK that fails adds the error text with
    // the Error icon; Cancel adds nothing.
    QStringList expected{PassTitle}; // one attempt only
    if (ok && !passes) {
        expected << "Неправильное имя пользователя или пароль!";
        QCOMPARE(u.prompts.shown().last().icon, Prompts::Icon::Error);
    }
    QCOMPARE(u.prompts.texts(), expected);
    // The password field is emptied after every outcome, so no typed password stays in the form.
    QCOMPARE(u.pass.Pass->text(), QString());
}

void TstUserForms::addUser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("readOnly");
    // An empty message means that only the login form's own prompt is expected.
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<QStringList>("users");
    const QStringList before{"User", "Иван"};
    QTest::newRow("new user") << "Петров" << true << false << "" << QStringList{"User", "Иван", "Петров"};
    // Case is ignored for Latin and for Cyrillic names alike, so "user" and "иван" count as the
    // existing "User" and "Иван".
    QTest::newRow("Latin name in other case") << "user" << true << false
                                              << "Пользователь с таким именем уже существует!" << before;
    QTest::newRow("Cyrillic name in other case") << "иван" << true << false
                                                 << "Пользователь с таким именем уже существует!" << before;
    // A name of one space counts as no name at all.
    QTest::newRow("no name") << " " << true << false << "Введите имя пользователя!" << before;
    QTest::newRow("cancel") << "Петров" << false << false << "" << before;
    // Only the start of the text is compared (startsWith below); the rest is the store's error
    // text.
    QTest::newRow("registry cannot be written") << "Петров" << true << true << "Пользователь не сохранён: " << before;
}

void TstUserForms::addUser()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(bool, readOnly);
    QFETCH(QString, message);
    QFETCH(QStringList, users);
    Users u;
    // "User" has an empty password, so the login form fills in its name when it is shown for
    // adding.
    u.put("User", "");
    u.put("Иван", SecretHash);
    if (readOnly)
        u.makeReadOnly();
    u.form.FormShow();
    // Leftover text in the name field, to show that it is cleared before the fill-in.
    u.pass.User->setText("осталось");
    const QByteArray before = u.fileBytes();
    // The fill-in is checked before anything is typed, inside a void lambda for the reason given
    // in firstStartFillsInTheDefaultUser.
    u.prompts.onDialog([&](QDialog &dialog) {
        // The name field was emptied, then filled in as at login ("User" has no password).
        [&] { QCOMPARE(u.pass.User->text(), QString("User")); }();
        return typeAndPress(&name, Secret, ok)(dialog);
    });
    u.form.Button1->click();

    // The list and the store are compared with the same expected names, so they must agree after
    // every row.
    QCOMPARE(listed(u.form), users);
    QCOMPARE(u.store.names(), users);
    QCOMPARE(u.prompts.shown().first().text, PassTitle);
    if (message.isEmpty()) {
        QCOMPARE(u.prompts.shown().size(), 1);
    } else {
        QCOMPARE(u.prompts.shown().size(), 2);
        QVERIFY2(u.prompts.lastText().startsWith(message), qPrintable(u.prompts.lastText()));
        // A registry that cannot be written is reported as an error; a broken name rule is
        // reported as a warning.
        QCOMPARE(u.prompts.shown().last().icon, readOnly ? Prompts::Icon::Error : Prompts::Icon::Warning);
    }
    // Three names means the add went through: the new password is stored as a hash and logs in. In
    // every other row the registry file is unchanged, byte for byte.
    if (users.size() == 3) {
        QVERIFY(base::isPasswordHash(u.stored(name)));
        QVERIFY(u.store.CheckLogin(name, Secret));
    } else {
        QCOMPARE(u.fileBytes(), before);
    }
    QCOMPARE(u.pass.Pass->text(), QString());
}

void TstUserForms::deleteUser_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("deleted");
    // An administrator gets only the question. Any other user also gets the login form for the
    // selected account, plus "Неправильный пароль!" after a wrong password. Answering No ends the
    // deletion before the form appears.
    QTest::newRow("administrator: the question only") << true << true << true << "" << QStringList{Question} << true;
    QTest::newRow("administrator says No") << true << false << true << "" << QStringList{Question} << false;
    QTest::newRow("user: the account's password") << false << true << true << Secret
                                                  << QStringList{Question, PassTitle} << true;
    QTest::newRow("user: wrong password") << false << true << true << "секрет1"
                                          << QStringList{Question, PassTitle, "Неправильный пароль!"} << false;
    QTest::newRow("user: cancel") << false << true << false << Secret << QStringList{Question, PassTitle} << false;
    QTest::newRow("user says No") << false << false << true << Secret << QStringList{Question} << false;
}

void TstUserForms::deleteUser()
{
    QFETCH(bool, admin);
    QFETCH(bool, yes);
    QFETCH(bool, ok);
    QFETCH(QString, password);
    QFETCH(QStringList, shown);
    QFETCH(bool, deleted);
    Users u;
    u.put("User", "");
    u.put("Петров", SecretHash);
    // A stored value of the older form; the check below shows that deleting another user leaves it
    // exactly as it was.
    u.put("Иван", "152151135153156139");
    // Logging in as the administrator sets the flag that lets deletion skip the password. The test
    // then expects the flag unchanged at the end.
    if (admin)
        QVERIFY(u.store.CheckLogin("Администратор", "KR4Q_MXZ"));
    u.form.FormShow();
    // Row 1 is "Петров", because the list follows the order in which the names were stored.
    u.form.ListBoxUsers->setCurrentRow(1);
    // The single question is answered with the row's yes value.
    u.prompts.answerQuestions({yes});
    u.prompts.onDialog([&](QDialog &dialog) {
        // Clicking a key into the field proves it is read-only to typing as well as marked so.
        [&] {
            // The selected name, locked: "User" is not filled in, typing changes nothing.
            QCOMPARE(u.pass.User->text(), QString("Петров"));
            QVERIFY(u.pass.User->isReadOnly());
            QTest::keyClicks(u.pass.User, "x");
            QCOMPARE(u.pass.User->text(), QString("Петров"));
        }();
        return typeAndPress(nullptr, password, ok)(dialog);
    });
    u.form.Button2->click();

    QCOMPARE(u.prompts.texts(), shown);
    const QStringList rest = deleted ? QStringList{"User", "Иван"} : QStringList{"User", "Петров", "Иван"};
    QCOMPARE(u.store.names(), rest);
    QCOMPARE(listed(u.form), rest);
    QCOMPARE(u.stored("Иван"), QString("152151135153156139"));
    // After every outcome the name field is unlocked again, so a later login can type a name.
    QVERIFY(!u.pass.User->isReadOnly());
    QCOMPARE(u.pass.Pass->text(), QString());
    QCOMPARE(u.store.isAdmin(), admin);
}

void TstUserForms::deleteWithoutSelectionDoesNothing()
{
    Users u;
    u.put("User", "");
    u.form.FormShow();
    // With no row selected, Delete asks nothing and changes nothing.
    u.form.Button2->click();
    QVERIFY(u.prompts.shown().isEmpty());
    QCOMPARE(u.store.names(), QStringList{"User"});
}

void TstUserForms::failedDeleteIsReported()
{
    Users u;
    u.put("User", "");
    u.put("Петров", SecretHash);
    // The administrator login means no password form is shown, so the two prompts are the question
    // and the failure report.
    QVERIFY(u.store.CheckLogin("Администратор", "KR4Q_MXZ"));
    u.makeReadOnly();
    u.form.FormShow();
    u.form.ListBoxUsers->setCurrentRow(1);
    u.form.Button2->click();
    QCOMPARE(u.prompts.shown().size(), 2);
    QVERIFY(u.prompts.lastText().startsWith("Пользователь не удалён: "));
    QCOMPARE(u.prompts.shown().last().icon, Prompts::Icon::Error);
    // After the failed deletion the list still shows both names.
    QCOMPARE(listed(u.form), QStringList({"User", "Петров"}));
}

QTEST_MAIN(TstUserForms)
#include "tst_userforms.moc"
