// The register's data the operator keeps: the group "ФГИС «Аршин»" of the meter types editor
// (stored field by field under the type shown, a refused value named and nothing stored) and
// the lab's form "Данные для ФГИС «Аршин»" (every bad field named in one box, nothing stored;
// a good set stored; "Отмена" changes nothing). Driven through the captions, as the operator
// reads them.
//
// The demo database has three types; the editor comes up on one of them.
#include "ArshinFixture.h"

#include "arshin/LabData.h"
#include "arshin/TypeRegister.h"
#include "base/arshin/TypeRegisterGroup.h"
#include "base/data/EditDataSet.h"
#include "base/editors/TFTip.h"
#include "base/grid/DBNavigator.h"

#include <QAction>
#include <QCheckBox>
#include <QMdiArea>
#include <QMenu>
#include <QSqlQuery>

using namespace arshinTest;
namespace caption = arshin::caption;

namespace {

const QString IntervalRule = QStringLiteral("Межповерочный интервал, лет: целое число от 1 до 50");

/// The types editor in front on a demo database, the messages of the start forgotten.
struct Types
{
    fixtures::BaseWindow w;
    bool ready = w.startAndLogin();
    base::TFTip *t = ready ? &w.child<base::TFTip>() : nullptr;
    base::EditDataSet *tip = ready ? w.dm().ADOTip : nullptr;

    Types()
    {
        if (!ready)
            return;
        w.main().mdiArea()->setActiveSubWindow(t);
        t->showMaximized();
        w.prompts.clear();
    }

    QWidget &group() const { return *t->findChild<QGroupBox *>(QStringLiteral("GBArshin")); }
    QLineEdit *field(const QString &caption) const { return named<QLineEdit>(group(), caption); }
    qlonglong currentTip() const { return tip->currentValue(QStringLiteral("PIndex")).toLongLong(); }
    void navigate(const char *action) const { t->navigator()->findChild<QAction *>(QLatin1String(action))->trigger(); }

    /// The field entered and typed into, as the operator does (not left yet).
    bool type(const QString &caption, const QString &text)
    {
        return field(caption) && w.focus(field(caption)) && retype(group(), caption, text);
    }
    /// The field left for the types' grid.
    bool leave() { return w.focus(t->DBTip); }

    /// What the database keeps for the type: "number|interval|modification", or "" for no row.
    QString kept(qlonglong type) const
    {
        QSqlQuery q = w.run(QStringLiteral("SELECT PRegNumber, PInterval, PModification FROM TTipArshin WHERE PPointerTip = ?"),
                            {type});
        if (!q.next())
            return {};
        QStringList cells; // a NULL as nothing: the server's driver gives a typed NULL, "0" as text
        for (int i = 0; i < 3; ++i)
            cells << (q.isNull(i) ? QString() : q.value(i).toString());
        return cells.join('|');
    }
    /// What the group shows, in the same form.
    QString shown() const
    {
        return QStringList{field(caption::RegisterNumber)->text(), field(caption::Interval)->text(),
                           field(caption::Modification)->text()}
            .join('|');
    }
};

/// The lab's form opened from "Настройки", `script` run on it; true when it closed with OK.
bool openLabForm(fixtures::BaseWindow &w, std::function<bool(QDialog &)> script)
{
    QAction *entry = w.main().findChild<QAction *>(QStringLiteral("TBItemArshin"));
    if (!entry || !w.main().MSettings->actions().contains(entry))
        return false;
    bool accepted = false;
    w.prompts.onDialog([&](QDialog &form) {
        accepted = script(form);
        return accepted;
    });
    entry->trigger();
    return accepted;
}

/// A complete, good set as the form takes it.
arshin::LabData goodLab()
{
    arshin::LabData d;
    d.signCipher = QStringLiteral("ГКЛ");
    d.docTitle = QStringLiteral("МП 101-26");
    d.etalonNumber = QStringLiteral("3.1.ZZZ.0001.2026");
    d.owner = QStringLiteral("ООО «Энергосбыт»");
    d.metrologist = QStringLiteral("Иванов И. И.");
    d.conditions = {QStringLiteral("22 °C"), QStringLiteral("100,2 кПа"), QStringLiteral("55 %"), QString()};
    d.signPass = false;
    d.signMi = true;
    return d;
}

/// Types `d` into the form's fields and sets its boxes, as the operator does.
void fill(QDialog &form, const arshin::LabData &d)
{
    const QList<std::pair<QString, QString>> texts = {
        {caption::SignCipher, d.signCipher}, {caption::DocTitle, d.docTitle},
        {caption::EtalonNumber, d.etalonNumber}, {caption::Owner, d.owner},
        {caption::Metrologist, d.metrologist}, {caption::Temperature, d.conditions.temperature},
        {caption::Pressure, d.conditions.pressure}, {caption::Humidity, d.conditions.humidity},
        {caption::Other, d.conditions.other}};
    for (const auto &[name, text] : texts)
        QVERIFY2(retype(form, name, text), qPrintable(name));
    named<QCheckBox>(form, QStringLiteral("Знак поверки в паспорте"))->setChecked(d.signPass);
    named<QCheckBox>(form, QStringLiteral("Знак поверки на средстве измерений"))->setChecked(d.signMi);
}

} // namespace

class TstRegisterForms : public QObject
{
    Q_OBJECT
private slots:
    void typeGroupStoresEachFieldUnderTheTypeShown();
    void typeGroupRefusesWhatTheRegisterWouldRefuse_data();
    void typeGroupRefusesWhatTheRegisterWouldRefuse();
    void typeGroupStoresWhatIsTypedWhenTheWindowGoes_data();
    void typeGroupStoresWhatIsTypedWhenTheWindowGoes();
    void typeGroupIsOffForATypeNotYetPosted();
    void labFormNamesEveryBadFieldAndStoresNothing_data();
    void labFormNamesEveryBadFieldAndStoresNothing();
    void labFormStoresAGoodSetAndShowsItAgain();
};

void TstRegisterForms::typeGroupStoresEachFieldUnderTheTypeShown()
{
    Types e;
    QVERIFY(e.ready);
    QCOMPARE(e.group().property("title").toString(), QString("ФГИС «Аршин»"));
    const qlonglong first = e.currentTip();
    QVERIFY(first > 0);
    QCOMPARE(e.shown(), QString("||"));

    // Left for the grid; Enter; and a row move while the field still has the focus.
    QVERIFY(e.type(caption::RegisterNumber, "52425-13"));
    QVERIFY(e.leave());
    QCOMPARE(e.kept(first), QString("52425-13||"));
    QVERIFY(e.type(caption::Interval, "16"));
    QTest::keyClick(e.field(caption::Interval), Qt::Key_Return);
    QCOMPARE(e.kept(first), QString("52425-13|16|"));
    QVERIFY(e.type(caption::Modification, "СЭБ-2.01 исп. М"));
    e.navigate("DataSetNext1");

    const qlonglong second = e.currentTip();
    QVERIFY(second != first);
    QCOMPARE(e.kept(first), QString("52425-13|16|СЭБ-2.01 исп. М"));
    QCOMPARE(e.shown(), QString("||")); // the next type has nothing kept
    QCOMPARE(e.kept(second), QString());
    e.navigate("DataSetPrior1");
    QCOMPARE(e.shown(), QString("52425-13|16|СЭБ-2.01 исп. М"));
    QCOMPARE(e.w.prompts.shown().size(), 0);

    // Emptied fields remove what was kept; a "0" interval is none.
    QVERIFY(e.type(caption::Interval, "0"));
    QVERIFY(e.type(caption::RegisterNumber, ""));
    QVERIFY(e.type(caption::Modification, ""));
    QVERIFY(e.leave());
    QCOMPARE(e.kept(first), QString());
    QCOMPARE(e.shown(), QString("||"));
}

void TstRegisterForms::typeGroupRefusesWhatTheRegisterWouldRefuse_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("interval too long") << caption::Interval << "60" << IntervalRule;
    QTest::newRow("interval negative") << caption::Interval << "-2" << IntervalRule;
    QTest::newRow("interval in words") << caption::Interval << "пять" << IntervalRule;
    QTest::newRow("interval not whole") << caption::Interval << "2,5" << IntervalRule;
    QTest::newRow("number too long") << caption::RegisterNumber << QString(33, '7') << caption::RegisterNumber + ":";
    QTest::newRow("modification too long") << caption::Modification << QString(129, QChar(u'М')) << caption::Modification + ":";
}

void TstRegisterForms::typeGroupRefusesWhatTheRegisterWouldRefuse()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Types e;
    QVERIFY(e.ready);
    const qlonglong type = e.currentTip();
    QSqlDatabase db = e.w.dm().database();
    QCOMPARE(arshin::typeRegister::write(db, type, {"52425-13", 8, "исп. 1"}), QString());
    QVERIFY(e.tip->refresh()); // shown as after F5
    QCOMPARE(e.shown(), QString("52425-13|8|исп. 1"));

    QVERIFY(e.type(field, typed));
    QVERIFY(e.leave());

    QCOMPARE(e.w.prompts.shown().size(), 1);
    QCOMPARE(e.w.prompts.shown().first().icon, Prompts::Icon::Error);
    QVERIFY2(e.w.prompts.lastText().contains(message), qPrintable(e.w.prompts.lastText()));
    QCOMPARE(e.kept(type), QString("52425-13|8|исп. 1"));
    QCOMPARE(e.shown(), QString("52425-13|8|исп. 1")); // the field shows what is kept again
}

void TstRegisterForms::typeGroupStoresWhatIsTypedWhenTheWindowGoes_data()
{
    QTest::addColumn<bool>("programCloses");
    QTest::newRow("window minimized") << false;
    QTest::newRow("program closed") << true;
}

void TstRegisterForms::typeGroupStoresWhatIsTypedWhenTheWindowGoes()
{
    QFETCH(bool, programCloses);
    Types e;
    QVERIFY(e.ready);
    QVERIFY(e.type(caption::Interval, "6"));
    if (programCloses)
        QVERIFY(e.w.main().close());
    else
        e.t->showMinimized();
    QCOMPARE(e.kept(e.currentTip()), QString("|6|"));
}

void TstRegisterForms::typeGroupIsOffForATypeNotYetPosted()
{
    Types e;
    QVERIFY(e.ready);
    QVERIFY(e.group().isEnabled());
    const qlonglong type = e.currentTip();
    e.navigate("DataSetInsert1");
    QCOMPARE(e.tip->state(), base::DataSet::State::Insert);
    QVERIFY(!e.group().isEnabled());
    QCOMPARE(e.shown(), QString("||"));
    e.navigate("DataSetCancel1");
    QVERIFY(e.group().isEnabled());
    QCOMPARE(e.currentTip(), type);
}

void TstRegisterForms::labFormNamesEveryBadFieldAndStoresNothing_data()
{
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("parts");
    const QString cipherRule = caption::SignCipher + ": от 1 до 3 заглавных русских букв";
    QTest::newRow("Latin letters") << "AB" << "МП 101-26" << QStringList{cipherRule};
    QTest::newRow("four letters") << "ПОВЕ" << "МП 101-26" << QStringList{cipherRule};
    QTest::newRow("small letters") << "пв" << "МП 101-26" << QStringList{cipherRule};
    QTest::newRow("none") << "" << "МП 101-26" << QStringList{cipherRule};
    QTest::newRow("two fields in one box") << "A" << "" << QStringList{cipherRule, caption::DocTitle + ":"};
}

void TstRegisterForms::labFormNamesEveryBadFieldAndStoresNothing()
{
    QFETCH(QString, cipher);
    QFETCH(QString, document);
    QFETCH(QStringList, parts);
    fixtures::BaseWindow w;
    QVERIFY(w.startAndLogin());
    RegistryIni &registry = w.main().RegSettings();
    w.prompts.clear();

    arshin::LabData typed = goodLab();
    typed.signCipher = cipher;
    typed.docTitle = document;
    const bool accepted = openLabForm(w, [&](QDialog &form) {
        fill(form, typed);
        click(form, "OK");
        return form.result() == QDialog::Accepted;
    });
    QVERIFY(!accepted);
    const QList<ScriptedPrompts::Shown> shown = w.prompts.shown();
    QCOMPARE(shown.size(), 2); // the form, then one box
    QCOMPARE(shown[1].icon, Prompts::Icon::Error);
    for (const QString &part : parts)
        QVERIFY2(shown[1].text.contains(part), qPrintable(shown[1].text));
    QCOMPARE(shown[1].text.count(':'), parts.size() + 1); // "Данные не сохранены:" and one a field
    QVERIFY(!registry.valueExists(arshin::LabData::Key, "eCipher"));
    QCOMPARE(arshin::LabData::load(registry), arshin::LabData{});
}

void TstRegisterForms::labFormStoresAGoodSetAndShowsItAgain()
{
    fixtures::BaseWindow w;
    QVERIFY(w.startAndLogin());
    RegistryIni &registry = w.main().RegSettings();
    const arshin::LabData good = goodLab();

    // A first OK refused, the fault put right in the same form, OK again.
    QVERIFY(openLabForm(w, [&](QDialog &form) {
        arshin::LabData bad = good;
        bad.signCipher = "ГКЛМ";
        fill(form, bad);
        click(form, "OK");
        if (form.result() == QDialog::Accepted)
            return true;
        retype(form, caption::SignCipher, good.signCipher);
        click(form, "OK");
        return form.result() == QDialog::Accepted;
    }));
    QCOMPARE(arshin::LabData::load(*w.registry()), good); // in the file, for the next start

    // Shown again as stored; "Отмена" keeps them whatever was typed.
    QVERIFY(!openLabForm(w, [&](QDialog &form) {
        [&] {
            QCOMPARE(named<QLineEdit>(form, caption::SignCipher)->text(), good.signCipher);
            QCOMPARE(named<QLineEdit>(form, caption::Owner)->text(), good.owner);
            QCOMPARE(named<QLineEdit>(form, caption::Humidity)->text(), good.conditions.humidity);
            QVERIFY(named<QCheckBox>(form, "Знак поверки на средстве измерений")->isChecked());
            QVERIFY(!named<QCheckBox>(form, "Знак поверки в паспорте")->isChecked());
        }();
        retype(form, caption::SignCipher, "Я");
        click(form, "Отмена");
        return form.result() == QDialog::Accepted;
    }));
    QCOMPARE(arshin::LabData::load(registry), good);
}

QTEST_MAIN(TstRegisterForms)
#include "tst_registerforms.moc"
