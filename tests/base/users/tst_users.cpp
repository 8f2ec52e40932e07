// The user store: the default account of a first start, the built-in administrator, the
// duplicate rule, the stored forms of passwords (the old scrambled one still accepted and
// replaced by a hash at its next login, new ones only hashed) and a registry that cannot be
// written.
#include "base/users/PasswordHash.h"
#include "tests/base/users/UsersFixture.h"

#include <QTest>

using usertests::Secret;
using usertests::SecretHash;
using usertests::Users;

class TstUsers : public QObject
{
    Q_OBJECT
private slots:
    void scramblePassword_data();
    void scramblePassword();
    void pbkdf2KnownAnswers_data();
    void pbkdf2KnownAnswers();
    void firstStartWritesTheDefaultUser();
    void checkLogin_data();
    void checkLogin();
    void duplicates_data();
    void duplicates();
    void newPasswordsAreStoredHashed();
    void olderFormIsStoredAnewAtItsNextLogin_data();
    void olderFormIsStoredAnewAtItsNextLogin();
    void registryThatCannotBeWrittenChangesNothing();
};

void TstUsers::scramblePassword_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    // "User": 85 + 115 + 101 + 114 = 415, key 415 mod 256 = 159 (0x9F).
    QTest::newRow("empty password") << "User" << "" << "";
    QTest::newRow("'1' ^ 0x9F = 174") << "User" << "1" << "174";
    QTest::newRow("numbers run together") << "User" << "ab" << "254253";
    // "Usre" has the same byte sum, so the same text; "Admin" sums to 489, key 233.
    QTest::newRow("same sum, same text") << "Usre" << "1" << "174";
    QTest::newRow("other sum, other text") << "Admin" << "1" << "216";
    QTest::newRow("a zero byte is '0'") << "A" << "AB" << "03";
    // Cyrillic in code page 1251: И 200, в 226, а 224, н 237, key 887 mod 256 = 119 (0x77);
    // п 0xEF, а 0xE0, р 0xF0, о 0xEE, л 0xEB, ь 0xFC.
    QTest::newRow("Cyrillic") << "Иван" << "пароль" << "152151135153156139";
    QTest::newRow("Ё is 0xA8") << "Ё" << "a" << "201";
    QTest::newRow("sum wraps at 256") << "ЂЂ" << "1" << "49"; // 0x80 + 0x80: key 0
    QTest::newRow("outside the code page: '?'") << "A" << "中" << "126";
}

void TstUsers::scramblePassword()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QCOMPARE(base::ScramblePassword(user, password), expected);
}

void TstUsers::pbkdf2KnownAnswers_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<int>("iterations");
    QTest::addColumn<QByteArray>("key");
    // Published test vectors of PBKDF2-HMAC-SHA256; 64 bytes take two blocks.
    QTest::newRow("one round") << QByteArray("passwd") << QByteArray("salt") << 1
        << QByteArray::fromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                               "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    QTest::newRow("80000 rounds") << QByteArray("Password") << QByteArray("NaCl") << 80000
        << QByteArray::fromHex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                               "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
}

void TstUsers::pbkdf2KnownAnswers()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, salt);
    QFETCH(int, iterations);
    QFETCH(QByteArray, key);
    QCOMPARE(base::pbkdf2Sha256(password, salt, iterations, key.size()).toHex(), key.toHex());
}

void TstUsers::firstStartWritesTheDefaultUser()
{
    Users u;
    QVERIFY(u.store.ensureDefaultUser());
    const QList<QPair<QString, QString>> defaultOnly{{"User", ""}};
    QCOMPARE(u.values(), defaultOnly);
    QVERIFY(u.store.CheckLogin("User", ""));
    QVERIFY(!u.store.CheckLogin("User", "x"));
    QVERIFY(!u.store.isAdmin());
    QCOMPARE(u.values(), defaultOnly); // an empty password stays empty data

    // A key that holds any user gets no "User" added.
    Users other;
    other.put("Иван", SecretHash);
    QVERIFY(other.store.ensureDefaultUser());
    QCOMPARE(other.store.names(), QStringList{"Иван"});
}

void TstUsers::checkLogin_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<bool>("admin");
    QTest::newRow("administrator") << "Администратор" << "KR4Q_MXZ" << true << true;
    QTest::newRow("administrator, password case") << "Администратор" << "kr4q_mxz" << false << false;
    QTest::newRow("administrator, name case") << "АДМИНИСТРАТОР" << "KR4Q_MXZ" << false << false;
    QTest::newRow("lower-case name is an ordinary user") << "администратор" << "KR4Q_MXZ" << false << false;
    QTest::newRow("ordinary user of that name") << "администратор" << Secret << true << false;
    QTest::newRow("empty password") << "User" << "" << true << false;
    QTest::newRow("user names are exact") << "user" << "" << false << false;
    QTest::newRow("hashed password") << "Петров" << Secret << true << false;
    QTest::newRow("hashed, wrong password") << "Петров" << "Секрет" << false << false;
    QTest::newRow("hashed, name case") << "петров" << Secret << false << false;
    QTest::newRow("unknown user") << "Сидоров" << "" << false << false;
    // Stored texts of neither form never match, not even what they spell.
    QTest::newRow("clear text stored") << "Козлов" << "abc" << false << false;
    QTest::newRow("hash with absurd cost") << "Волков" << Secret << false << false;
}

void TstUsers::checkLogin()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, passes);
    QFETCH(bool, admin);
    Users u;
    u.put("User", "");
    u.put("администратор", SecretHash);
    u.put("Петров", SecretHash);
    u.put("Козлов", "abc");
    u.put("Волков", QString(SecretHash).replace("$100000$", "$99999999999$"));
    const QByteArray before = u.fileBytes();

    QCOMPARE(u.store.CheckLogin(user, password), passes);
    QCOMPARE(u.store.isAdmin(), admin);
    // The flag stays for the rest of the run, whatever comes next.
    QVERIFY(!u.store.CheckLogin("Петров", "не тот"));
    QCOMPARE(u.store.isAdmin(), admin);
    // A refused login and the administrator (never stored) write nothing; a user's hash of
    // fewer rounds than new ones is stored anew (olderFormIsStoredAnewAtItsNextLogin).
    if (!passes || admin)
        QCOMPARE(u.fileBytes(), before);
}

void TstUsers::duplicates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("same") << "User" << true;
    QTest::newRow("Latin, other case") << "user" << true;
    QTest::newRow("Latin, upper case") << "USER" << true;
    QTest::newRow("Cyrillic, same") << "Иван" << true;
    // The registry's names ignore case for Cyrillic as well: storing "иван" would replace
    // Иван's password, so it is refused too.
    QTest::newRow("Cyrillic, other case") << "иван" << true;
    QTest::newRow("longer") << "Users" << false;
    QTest::newRow("new Cyrillic") << "Ивана" << false;
    QTest::newRow("Latin look-alike") << "Ivan" << false;
}

void TstUsers::duplicates()
{
    QFETCH(QString, name);
    QFETCH(bool, duplicate);
    Users u;
    u.put("User", "");
    u.put("Иван", SecretHash);
    QCOMPARE(u.store.exists(name), duplicate);
    QCOMPARE(u.store.add(name, "новый"), !duplicate);
    QCOMPARE(u.stored("Иван"), SecretHash);
    QCOMPARE(u.stored("User"), QString());
    if (duplicate) {
        QCOMPARE(u.store.names(), QStringList({"User", "Иван"}));
        QCOMPARE(u.store.lastError(), QString("Пользователь с таким именем уже существует!"));
    } else {
        QCOMPARE(u.store.names(), QStringList({"User", "Иван", name}));
        QVERIFY(u.store.CheckLogin(name, "новый"));
    }
}

void TstUsers::newPasswordsAreStoredHashed()
{
    Users u;
    QVERIFY(u.store.add("Иван", "пароль"));
    QVERIFY(u.store.add("Пётр", "пароль"));
    QVERIFY(u.store.add("Гость", ""));
    const QString ivan = u.stored("Иван");
    const QStringList parts = ivan.split('$');
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts.at(0), QString("pbkdf2-sha256"));
    QCOMPARE(parts.at(1), QString("600000"));
    QCOMPARE(QByteArray::fromBase64(parts.at(2).toLatin1()).size(), 16);
    QCOMPARE(QByteArray::fromBase64(parts.at(3).toLatin1()).size(), 32);
    // Never the password, never its scrambled form, and the same password differs per salt.
    QVERIFY(!u.fileBytes().contains(QString("пароль").toUtf8()));
    QVERIFY(!u.fileBytes().contains(base::ScramblePassword("Иван", "пароль").toUtf8()));
    QVERIFY(u.stored("Пётр") != ivan);
    QCOMPARE(u.stored("Гость"), QString());

    QVERIFY(u.store.CheckLogin("Иван", "пароль"));
    QVERIFY(u.store.CheckLogin("Пётр", "пароль"));
    QVERIFY(u.store.CheckLogin("Гость", ""));
    QVERIFY(!u.store.CheckLogin("Иван", "Пароль"));
    QVERIFY(!u.store.CheckLogin("Иван", ""));
    QVERIFY(!u.store.CheckLogin("Гость", "x"));
    QCOMPARE(u.stored("Иван"), ivan); // a current hash is not rewritten at login
}

void TstUsers::olderFormIsStoredAnewAtItsNextLogin_data()
{
    QTest::addColumn<QString>("stored"); // "пароль", as an earlier version stored it
    QTest::newRow("scrambled") << "152151135153156139";
    // Made by an independent implementation, salt "fedcba9876543210".
    QTest::newRow("hash of 120 000 rounds")
        << "pbkdf2-sha256$120000$ZmVkY2JhOTg3NjU0MzIxMA==$kUXXkqaCj3uyGpn3hBt/I3GDrouPjm/mtchZoIHTy3I=";
}

void TstUsers::olderFormIsStoredAnewAtItsNextLogin()
{
    QFETCH(QString, stored);
    Users u;
    u.put("User", "");
    u.put("Иван", stored);
    QVERIFY(!u.store.CheckLogin("Иван", "парол"));
    QVERIFY(!u.store.CheckLogin("Иван", ""));
    QCOMPARE(u.stored("Иван"), stored);

    QVERIFY(u.store.CheckLogin("Иван", "пароль"));
    const QString renewed = u.stored("Иван");
    QVERIFY2(renewed.startsWith("pbkdf2-sha256$600000$") && base::isPasswordHash(renewed), qPrintable(renewed));
    QCOMPARE(u.store.names(), QStringList({"User", "Иван"})); // same place, nothing else touched
    QCOMPARE(u.stored("User"), QString());
    QVERIFY(u.store.CheckLogin("Иван", "пароль"));
    QCOMPARE(u.stored("Иван"), renewed); // a current hash stays as it is
    QVERIFY(!u.store.CheckLogin("Иван", "парол"));

    // A store that cannot take the new hash still lets the right password in, and tries
    // again at the next login.
    Users locked;
    locked.put("Иван", stored);
    locked.makeReadOnly();
    QVERIFY(locked.store.CheckLogin("Иван", "пароль"));
    QCOMPARE(locked.stored("Иван"), stored);
    QVERIFY(!locked.store.lastError().isEmpty());
}

void TstUsers::registryThatCannotBeWrittenChangesNothing()
{
    Users u;
    u.put("Иван", SecretHash);
    u.makeReadOnly();
    const QByteArray before = u.fileBytes();
    QVERIFY(!u.store.add("Петров", "x"));
    QVERIFY(u.store.lastError().contains(u.temp.path()));
    QVERIFY(!u.store.remove("Иван"));
    QVERIFY(u.store.lastError().contains(u.temp.path()));
    QCOMPARE(u.fileBytes(), before);

    // A first start on such a store reports that the default account could not be written.
    Users empty;
    QVERIFY(empty.registry.writeString("SoftWare\\TK710 v2.0\\confUst", "NumProt", "1"));
    empty.makeReadOnly();
    QVERIFY(!empty.store.ensureDefaultUser());
    QVERIFY(!empty.store.lastError().isEmpty());
    QCOMPARE(empty.store.names(), QStringList());
}

QTEST_MAIN(TstUsers)
#include "tst_users.moc"
