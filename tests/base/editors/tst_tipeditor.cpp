// The meter types editor "Типы счетчиков": its window, the fields every type must carry,
// one type per name and identifier whatever the letter case, the sort by title clicks and
// deleting types unless the archive uses them. Everything is typed and clicked as the user
// does, with numbers in the Russian regional format.
//
// The demo database has three types, in the order of their names: "СЭБ-2" "01"
// (PIndex 3), "СЭО-101" "01" (PIndex 1) and "СЭО-101" "02" (PIndex 2).
#include "base/editors/DBControls.h"
#include "base/editors/DBEditControls.h"
#include "base/editors/TFTip.h"
#include "base/editors/TipRules.h"
#include "base/grid/DBGrid.h"
#include "base/grid/DBNavigator.h"
#include "base/data/EditDataSet.h"
#include "tests/fixtures/BaseWindow.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSqlQuery>

namespace {

const QString DeleteQuestion = QStringLiteral("Удалить все выделенные записи ?");

/// Types `text` into `w` key by key; unlike QTest::keyClicks, Cyrillic letters too.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

/// The editor on a demo database, logged in, numbers as a Russian system shows them, the
/// messages of the start forgotten.
struct Editor
{
    fixtures::BaseWindow w;
    bool ready = w.startAndLogin();
    base::TFTip *t = ready ? &w.child<base::TFTip>() : nullptr;
    base::EditDataSet *tip = ready ? w.dm().ADOTip : nullptr;
    const QLocale old;

    Editor()
    {
        QLocale russian(QLocale::Russian, QLocale::Russia);
        russian.setNumberOptions(QLocale::OmitGroupSeparator);
        QLocale::setDefault(russian);
        w.prompts.clear();
    }
    ~Editor() { QLocale::setDefault(old); }

    template <class T> T *control(const QString &name) const { return t->findChild<T *>(name); }
    QAction *navigator(const char *action) const { return t->navigator()->findChild<QAction *>(QLatin1String(action)); }

    QSqlQuery run(const QString &sql, const QVariantList &values = {}) const { return w.run(sql, values); }
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const { return w.scalar(sql, values); }
    /// The stored types as "name/identifier", in key order.
    QStringList storedTypes() const
    {
        QStringList out;
        for (QSqlQuery q = run(QStringLiteral("SELECT PTip, PIdentificator FROM TTip ORDER BY PIndex")); q.next();)
            out << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
        return out;
    }
    /// A type written past the editor, complete, shown after a re-read.
    qlonglong addType(const QString &name, const QString &identificator) const
    {
        const qlonglong key = run(QStringLiteral("INSERT INTO TTip (PTip, PIdentificator, PMaker, PClassT, PUnom, PInom, "
                                                 "PReductRate, PIdentReductRate, PCenaDel, PImax) "
                                                 "VALUES (?, ?, 'Завод', 1, 230, 5, 1000, 1, 0.01, 60)"),
                                  {name, identificator})
                                  .lastInsertId()
                                  .toLongLong();
        tip->refresh();
        return key;
    }
    /// The controller could begin a save now: no write lock is held on the database.
    bool controllerCanWrite() const
    {
        bool free = false;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("controller"));
            other.setDatabaseName(w.dir.databasePath());
            other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            if (other.open()) {
                QSqlQuery q(other);
                free = q.exec(QStringLiteral("BEGIN IMMEDIATE")) && q.exec(QStringLiteral("ROLLBACK"));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("controller"));
        return free;
    }
    /// An archived run of this type, as the controller writes it.
    void addRun(qlonglong type) const
    {
        run(QStringLiteral("INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) "
                           "VALUES ('2026-12-11T10:00:00.000', ?, (SELECT MIN(PIndex) FROM TTest))"),
            {type});
    }

    /// Types `text` into the cell of `field` in the current row, as the user does: the
    /// cell opened, its text replaced, Enter.
    void typeCell(const QString &field, const QString &text) const
    {
        const QModelIndex cell = t->DBTip->model()->index(tip->currentRow(), tip->fieldIndex(field));
        t->DBTip->setCurrentIndex(cell);
        t->DBTip->edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        typeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the cell commits by a queued call
        QVERIFY(!editor->isVisible());
    }
    /// Types `text` into the panel's field `name`, replacing what it showed.
    void typeField(const QString &name, const QString &text)
    {
        auto *edit = control<QLineEdit>(name);
        QVERIFY(edit);
        QVERIFY(w.focus(edit));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, text);
    }
    /// Chooses the `index`-th entry of the panel's list `name` with the keys.
    void choose(const QString &name, int index)
    {
        auto *list = control<QComboBox>(name);
        QVERIFY(list);
        QVERIFY(w.focus(list));
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(list, Qt::Key_Down);
    }

    /// A new type ("Insert" in the grid) filled as `typed` says: field → text, a list by
    /// its entry's number ("" leaves it unchosen).
    void insertType(const QMap<QString, QString> &typed)
    {
        QVERIFY(w.focus(t->DBTip));
        QTest::keyClick(t->DBTip, Qt::Key_Insert);
        QCOMPARE(tip->state(), base::DataSet::State::Insert);
        fill(typed);
    }
    void fill(const QMap<QString, QString> &typed)
    {
        QVERIFY(w.focus(t->DBTip));
        for (const char *field : {"PTip", "PIdentificator"})
            if (typed.contains(QLatin1String(field)))
                typeCell(QLatin1String(field), typed[QLatin1String(field)]);
        for (auto it = typed.begin(); it != typed.end(); ++it) {
            if (it.key() == QLatin1String("PTip") || it.key() == QLatin1String("PIdentificator"))
                continue;
            if (it.key() == QLatin1String("PIdentReductRate")) {
                if (!it.value().isEmpty())
                    choose(QStringLiteral("DBComboIdentReductRate"), it.value().toInt());
                continue;
            }
            typeField(QStringLiteral("DBEdit") + it.key().mid(1), it.value());
        }
    }
    /// "Сохранить изменения".
    bool post() const
    {
        navigator("DataSetPost1")->trigger();
        return tip->state() == base::DataSet::State::Browse;
    }
};

/// Everything a new type needs, as typed; the unit is the first entry of its list.
QMap<QString, QString> completeType()
{
    return {{"PTip", "СЭТ-4"},     {"PIdentificator", "07"}, {"PMaker", "Завод"},     {"PClassT", "0,5"},
            {"PReductRate", "1000"}, {"PIdentReductRate", "0"}, {"PUnom", "230"},   {"PInom", "5"},
            {"PImax", "60"},        {"PCenaDel", "0,01"}};
}

QStringList identifiersShown(const Editor &e)
{
    QStringList out;
    for (int row = 0; row < e.tip->rowCount(); ++row)
        out << e.tip->value(row, "PIdentificator").toString() + QLatin1Char('/') +
                   e.tip->value(row, "PIndex").toString();
    return out;
}

} // namespace

class TstTipEditor : public QObject
{
    Q_OBJECT
private slots:
    void windowLayout();
    void panelFollowsTheRowAndTheFocus();
    void requiredFields_data();
    void requiredFields();
    void oneTypePerPair_data();
    void oneTypePerPair();
    void editingAType();
    void sortByTitleClicks();
    void deleteTheCurrentType();
    void deleteAllRowsKeepsTypesInTheArchive();
    void deleteAnsweredNo();
    void deleteWhenTheArchiveCannotTell();
    void deleteStoppedByARefusedEdit();
    void refreshAndCloseKeepTheCellBeingTyped();
};

void TstTipEditor::windowLayout()
{
    Editor e;
    QVERIFY(e.ready);
    QCOMPARE(e.t->windowTitle(), QString("Типы счетчиков"));

    // The navigator, right-aligned, with its hints and keys.
    QStringList hints;
    for (QAction *a : e.t->navigator()->actions())
        if (!a->toolTip().isEmpty() && a->isVisible())
            hints << a->toolTip();
    QCOMPARE(hints, QStringList({"Первая запись", "Предыдущая запись", "Следующая запись", "Последняя запись",
                                 "Добавить запись", "Удалить запись", "Сохранить изменения", "Отмена"}));
    QCOMPARE(e.navigator("DataSetInsert1")->shortcut(), QKeySequence(Qt::Key_Insert));
    QCOMPARE(e.navigator("DataSetDelete1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));

    // The grid: two titles, typed into, sorted by type name at first.
    base::DBGrid *grid = e.t->DBTip;
    QCOMPARE(grid->objectName(), QString("DBTip"));
    QCOMPARE(grid->accessibleName(), QString("Типы счетчиков"));
    QStringList titles;
    for (int visual = 0; visual < grid->horizontalHeader()->count(); ++visual)
        if (const int logical = grid->horizontalHeader()->logicalIndex(visual); !grid->isColumnHidden(logical))
            titles << grid->model()->headerData(logical, Qt::Horizontal).toString();
    QCOMPARE(titles, QStringList({"Тип счетчика", "Идентификатор"}));
    QVERIFY(grid->editTriggers() != QAbstractItemView::NoEditTriggers);
    QCOMPARE(e.tip->sort(), QString("PTip ASC"));

    // The panel: a control per field under its label; two lists present but not shown.
    QCOMPARE(e.t->PParams->title(), QString("Параметры:"));
    struct Row
    {
        const char *name, *label, *accessible;
        bool shown;
    };
    const Row rows[] = {
        {"DBEditMaker", "Изготовитель ", "Изготовитель ", true},
        {"DBEditClassT", "Класс точности", "Класс точности", true},
        {"DBEditReductRate", "Постоянная счетчика", "Постоянная счетчика", true},
        {"DBComboIdentReductRate", "Единица измерения \nпостоянной счетчика", "Единица измерения постоянной счетчика", true},
        {"DBEditUnom", "Номинальное напряжение, В", "Номинальное напряжение, В", true},
        {"DBEditInom", "Номинальный ток, А", "Номинальный ток, А", true},
        {"DBEditImax", "Максимальный ток, А", "Максимальный ток, А", true},
        {"DBEditCenaDel", "Цена деления отсчетного устройства,\nкВт*час", "Цена деления отсчетного устройства, кВт*час", true},
        {"DBComboPhase", "Схема включения", "Схема включения", false},
        {"DBComboEnergy", "Энергия", "Энергия", false},
    };
    for (const Row &r : rows) {
        auto *control = e.control<QWidget>(r.name);
        QVERIFY2(control, r.name);
        QCOMPARE(control->accessibleName(), QString(r.accessible));
        auto *label = e.control<QLabel>(QStringLiteral("L") + r.name);
        QVERIFY2(label && label->buddy() == control, r.name);
        QCOMPARE(label->text(), QString(r.label));
        QCOMPARE(control->isVisible(), r.shown);
        QCOMPARE(label->isVisible(), r.shown);
    }
    const auto items = [&](const char *name) {
        QStringList out;
        auto *list = e.control<QComboBox>(name);
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i) + '=' + list->itemData(i).toString();
        return out;
    };
    QCOMPARE(items("DBComboIdentReductRate"), QStringList({"имп/кВт*час=1", "кВт*час/имп=2", "Вт*сек/имп=3"}));
    QCOMPARE(items("DBComboPhase"), QStringList({"1ф=1", "3ф 3п=2", "3ф 4п=3"}));
    QCOMPARE(items("DBComboEnergy"), QStringList({"Активная=1", "Реактивная=2"}));
}

void TstTipEditor::panelFollowsTheRowAndTheFocus()
{
    Editor e;
    QVERIFY(e.ready);
    base::DBGrid *grid = e.t->DBTip;
    QVERIFY(e.w.focus(grid));
    QCOMPARE(e.w.main().CurrentGrid(), grid);

    // "СЭБ-2" first, then "СЭО-101" "01": the panel shows the row the grid stands on.
    grid->setCurrentIndex(grid->model()->index(0, e.tip->fieldIndex("PTip")));
    grid->setCurrentIndex(grid->model()->index(1, e.tip->fieldIndex("PTip")));
    QCOMPARE(e.control<QLineEdit>("DBEditMaker")->text(), QString("Опытный приборный завод"));
    QCOMPARE(e.control<QLineEdit>("DBEditReductRate")->text(), QString("3200"));
    QCOMPARE(e.control<QLineEdit>("DBEditCenaDel")->text(), QString("0,01"));
    QCOMPARE(e.control<QComboBox>("DBComboIdentReductRate")->currentText(), QString("имп/кВт*час"));
    grid->setCurrentIndex(grid->model()->index(0, e.tip->fieldIndex("PTip")));
    QCOMPARE(e.control<QLineEdit>("DBEditReductRate")->text(), QString("1600"));
    QCOMPARE(e.control<QLineEdit>("DBEditCenaDel")->text(), QString("0,1"));

    // A field of the panel is no grid: the table actions have nothing to work on.
    QVERIFY(e.w.focus(e.control<QLineEdit>("DBEditClassT")));
    QCOMPARE(e.w.main().CurrentGrid(), nullptr);
    QVERIFY(!e.w.main().TBActionsTable->menuAction()->isEnabled());
    QVERIFY(e.w.focus(grid));
    QCOMPARE(e.w.main().CurrentGrid(), grid);
    QVERIFY(e.w.main().TBActionsTable->menuAction()->isEnabled());

    // A type name is at most 20 characters, as its column holds; the maker 50.
    QCOMPARE(e.control<QLineEdit>("DBEditMaker")->maxLength(), 50);
    e.typeCell("PTip", QString(25, QChar(u'Ж')));
    QCOMPARE(e.tip->currentValue("PTip").toString(), QString(20, QChar(u'Ж')));
}

void TstTipEditor::requiredFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("complete") << "" << "" << true;
    QTest::newRow("type name empty") << "PTip" << "" << false;
    QTest::newRow("identifier empty") << "PIdentificator" << "" << false;
    QTest::newRow("maker empty") << "PMaker" << "" << false;
    QTest::newRow("class empty") << "PClassT" << "" << false;
    QTest::newRow("class 0") << "PClassT" << "0" << false;
    QTest::newRow("class 0,0") << "PClassT" << "0,0" << false;
    QTest::newRow("class negative") << "PClassT" << "-0,5" << true;
    QTest::newRow("constant empty") << "PReductRate" << "" << false;
    QTest::newRow("unit not chosen") << "PIdentReductRate" << "" << false;
    QTest::newRow("voltage 0") << "PUnom" << "0" << false;
    QTest::newRow("voltage negative") << "PUnom" << "-230" << true;
    QTest::newRow("current empty") << "PInom" << "" << false;
    QTest::newRow("maximum current 0") << "PImax" << "0" << false;
    QTest::newRow("division empty") << "PCenaDel" << "" << false;
    QTest::newRow("division 0") << "PCenaDel" << "0" << false;
}

void TstTipEditor::requiredFields()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    Editor e;
    QVERIFY(e.ready);
    const QStringList before = e.storedTypes();
    QMap<QString, QString> type = completeType();
    if (!field.isEmpty())
        type[field] = typed;
    e.insertType(type);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(e.post(), accepted);
    if (accepted) {
        QVERIFY(e.w.prompts.shown().isEmpty());
        QCOMPARE(e.storedTypes(), before + QStringList("СЭТ-4/07"));
        const QVariant key = e.tip->currentValue("PIndex");
        QCOMPARE(e.scalar("SELECT PClassT FROM TTip WHERE PIndex = ?", {key}).toDouble(), field == "PClassT" ? -0.5 : 0.5);
        QCOMPARE(e.scalar("SELECT PUnom FROM TTip WHERE PIndex = ?", {key}).toDouble(), field == "PUnom" ? -230.0 : 230.0);
        QCOMPARE(e.scalar("SELECT PCenaDel FROM TTip WHERE PIndex = ?", {key}).toDouble(), 0.01);
        QCOMPARE(e.scalar("SELECT PIdentReductRate FROM TTip WHERE PIndex = ?", {key}).toInt(), 1);
        return;
    }
    QCOMPARE(e.w.prompts.shown().size(), 1);
    QCOMPARE(e.w.prompts.shown().first().icon, Prompts::Icon::Information);
    QCOMPARE(e.w.prompts.lastText(), base::TipFieldsMissing);
    // Nothing written; the new row stays with what was typed, in the grid and the panel.
    QCOMPARE(e.storedTypes(), before);
    QCOMPARE(e.tip->state(), base::DataSet::State::Insert);
    QCOMPARE(e.tip->currentValue("PTip").toString(), type["PTip"]);
    QCOMPARE(e.tip->currentValue("PMaker").toString(), type["PMaker"]);
    QCOMPARE(e.control<QLineEdit>("DBEditMaker")->text(), type["PMaker"]);
    QCOMPARE(e.t->DBTip->model()->index(e.tip->currentRow(), e.tip->fieldIndex("PTip")).data().toString(), type["PTip"]);
}

void TstTipEditor::oneTypePerPair_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("identificator");
    QTest::addColumn<bool>("accepted");
    // Besides the demo types: "Alpha-3" "ab" and the type "Тип "Б" 'в'" "1".
    QTest::newRow("same pair") << "СЭО-101" << "01" << false;
    QTest::newRow("Cyrillic lower case") << "сэо-101" << "01" << false;
    QTest::newRow("Cyrillic mixed case") << "СэО-101" << "01" << false;
    QTest::newRow("Latin upper case") << "ALPHA-3" << "AB" << false;
    QTest::newRow("Latin, other identifier") << "ALPHA-3" << "AC" << true;
    QTest::newRow("other identifier") << "СЭО-101" << "03" << true;
    QTest::newRow("identifier of another name") << "СЭБ-2" << "02" << true;
    QTest::newRow("quotes") << "Тип \"А\" 'б'" << "1" << true;
    QTest::newRow("quotes, same type") << "Тип \"Б\" 'в'" << "1" << false;
    QTest::newRow("quotes, other case") << "тип \"б\" 'В'" << "1" << false;
}

void TstTipEditor::oneTypePerPair()
{
    QFETCH(QString, name);
    QFETCH(QString, identificator);
    QFETCH(bool, accepted);
    Editor e;
    QVERIFY(e.ready);
    e.addType("Alpha-3", "ab");
    e.addType("Тип \"Б\" 'в'", "1");
    const QStringList before = e.storedTypes();
    QMap<QString, QString> type = completeType();
    type["PTip"] = name;
    type["PIdentificator"] = identificator;
    e.insertType(type);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(e.post(), accepted);
    if (accepted) {
        QVERIFY(e.w.prompts.shown().isEmpty());
        QCOMPARE(e.storedTypes(), before + QStringList(name + '/' + identificator));
        return;
    }
    QCOMPARE(e.w.prompts.texts(), QStringList(base::TipPairTaken));
    QCOMPARE(e.w.prompts.shown().first().icon, Prompts::Icon::Information);
    QCOMPARE(e.storedTypes(), before);
    QCOMPARE(e.tip->state(), base::DataSet::State::Insert);
    QCOMPARE(e.tip->currentValue("PTip").toString(), name);
}

void TstTipEditor::editingAType()
{
    Editor e;
    QVERIFY(e.ready);
    QVERIFY(e.w.focus(e.t->DBTip));
    const auto moveTo = [&](int row) { e.t->DBTip->setCurrentIndex(e.t->DBTip->model()->index(row, 1)); };

    // "СЭО-101" "01": another maker, its own pair found only for itself.
    moveTo(1);
    e.fill({{"PMaker", "Другой завод"}});
    QVERIFY(e.post());
    QCOMPARE(e.scalar("SELECT PMaker FROM TTip WHERE PIndex = 1").toString(), QString("Другой завод"));
    // Its own pair in other letters is still its own.
    e.fill({{"PTip", "сэо-101"}});
    QVERIFY(e.post());
    QCOMPARE(e.scalar("SELECT PTip FROM TTip WHERE PIndex = 1").toString(), QString("сэо-101"));
    QVERIFY(e.w.prompts.shown().isEmpty());

    // "СЭО-101" "02" given the identifier of "01": refused, the stored row as it was.
    moveTo(2);
    QCOMPARE(e.tip->currentValue("PIndex").toLongLong(), 2);
    e.fill({{"PIdentificator", "01"}, {"PTip", "СЭО-101"}});
    QVERIFY(!e.post());
    QCOMPARE(e.w.prompts.texts(), QStringList(base::TipPairTaken));
    QCOMPARE(e.tip->state(), base::DataSet::State::Edit);
    QCOMPARE(e.scalar("SELECT PIdentificator FROM TTip WHERE PIndex = 2").toString(), QString("02"));

    // A field emptied in an existing type: refused, nothing of the edit written.
    e.w.prompts.clear();
    e.navigator("DataSetCancel1")->trigger();
    e.fill({{"PMaker", "Ещё один"}, {"PImax", ""}});
    QVERIFY(!e.post());
    QCOMPARE(e.w.prompts.texts(), QStringList(base::TipFieldsMissing));
    QCOMPARE(e.scalar("SELECT PMaker FROM TTip WHERE PIndex = 2").toString(), QString("Опытный приборный завод"));
    QCOMPARE(e.scalar("SELECT PImax FROM TTip WHERE PIndex = 2").toDouble(), 60.0);
    // The row cannot be left while it is refused.
    moveTo(0);
    QCOMPARE(e.tip->currentValue("PIndex").toLongLong(), 2);
}

void TstTipEditor::sortByTitleClicks()
{
    Editor e;
    QVERIFY(e.ready);
    QHeaderView *header = e.t->DBTip->horizontalHeader();
    const int tipColumn = e.tip->fieldIndex("PTip");
    const int identColumn = e.tip->fieldIndex("PIdentificator");
    const auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                 header->height() / 2));
    };
    QCOMPARE(header->sortIndicatorSection(), tipColumn);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // Identifier, then key: ascending, descending, ascending.
    const QStringList ascending{"01/1", "01/3", "02/2"};
    const QStringList descending{"02/2", "01/1", "01/3"};
    click(identColumn);
    QCOMPARE(e.tip->sort(), QString("PIdentificator ASC"));
    QCOMPARE(identifiersShown(e), ascending);
    QCOMPARE(header->sortIndicatorSection(), identColumn);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click(identColumn);
    QCOMPARE(e.tip->sort(), QString("PIdentificator DESC"));
    QCOMPARE(identifiersShown(e), descending);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    click(identColumn);
    QCOMPARE(e.tip->sort(), QString("PIdentificator ASC"));
    QCOMPARE(identifiersShown(e), ascending);

    // The type name's marker stayed "ascending" meanwhile: its next click is descending.
    click(tipColumn);
    QCOMPARE(e.tip->sort(), QString("PTip DESC"));
    QCOMPARE(e.tip->value(0, "PTip").toString(), QString("СЭО-101"));
    QVERIFY(e.w.prompts.shown().isEmpty());

    // A list the database cannot read again is said, once, not left empty in silence.
    e.run(QStringLiteral("ALTER TABLE TTip RENAME TO TTipGone"));
    click(identColumn);
    QCOMPARE(e.w.prompts.shown().size(), 1);
    QCOMPARE(e.w.prompts.shown().first().icon, Prompts::Icon::Error);
    QVERIFY2(e.w.prompts.lastText().contains("TTip", Qt::CaseInsensitive), qPrintable(e.w.prompts.lastText()));
}

void TstTipEditor::deleteTheCurrentType()
{
    Editor e;
    QVERIFY(e.ready);
    base::DBGrid *grid = e.t->DBTip;
    QVERIFY(e.w.focus(grid));
    grid->setCurrentIndex(grid->model()->index(1, 1)); // "СЭО-101" "01"
    // A click on the toolbar beside its buttons: no row selected, the current row stays.
    QWidget *bare = e.t->navigator()->childAt(e.t->navigator()->width() / 4, e.t->navigator()->height() / 2);
    QVERIFY(bare);
    QTest::mouseClick(bare, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(grid->selection(), base::DBGrid::Selection::None);
    QCOMPARE(e.tip->currentValue("PIndex").toLongLong(), 1);

    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(e.w.prompts.shown().size(), 1);
    QCOMPARE(e.w.prompts.shown().first().kind, ScriptedPrompts::Shown::Question);
    QCOMPARE(e.w.prompts.shown().first().caption, QString("Удаление данных"));
    QCOMPARE(e.w.prompts.lastText(), DeleteQuestion);
    QCOMPARE(e.storedTypes(), QStringList({"СЭО-101/02", "СЭБ-2/01"}));
    QCOMPARE(e.tip->rowCount(), 2);
}

void TstTipEditor::deleteAllRowsKeepsTypesInTheArchive()
{
    Editor e;
    QVERIFY(e.ready);
    e.addType("Alpha-3", "ab");
    e.addType("Beta", "1");
    e.addRun(1);
    e.addRun(1);
    e.addRun(3);
    base::DBGrid *grid = e.t->DBTip;
    QVERIFY(e.w.focus(grid));
    e.w.main().ASelectAll->trigger();
    QCOMPARE(grid->selection(), base::DBGrid::Selection::All);

    // The boxes come when the database is free again: a save waits on no box.
    int lockedWhileShown = 0;
    e.w.prompts.whileShown = [&](const ScriptedPrompts::Shown &) { lockedWhileShown += !e.controllerCanWrite(); };
    e.navigator("DataSetDelete1")->trigger();
    QCOMPARE(lockedWhileShown, 0);
    // Each type in use said once, in the order of the list ("СЭБ-2" before "СЭО-101").
    QCOMPARE(e.w.prompts.texts(), QStringList({DeleteQuestion, base::TipInArchive, base::TipInArchive}));
    QCOMPARE(e.w.prompts.shown().last().icon, Prompts::Icon::Plain);
    QCOMPARE(e.storedTypes(), QStringList({"СЭО-101/01", "СЭБ-2/01"}));
    QCOMPARE(e.tip->rowCount(), 2);
    QCOMPARE(grid->selection(), base::DBGrid::Selection::None);
}

// An archive that cannot be read is said as it is, after the lock is given back; the type
// stays and is not called one in use.
void TstTipEditor::deleteWhenTheArchiveCannotTell()
{
    Editor e;
    QVERIFY(e.ready);
    e.run(QStringLiteral("ALTER TABLE TMeasure RENAME TO TMeasureGone"));
    base::DBGrid *grid = e.t->DBTip;
    QVERIFY(e.w.focus(grid));
    int lockedWhileShown = 0;
    e.w.prompts.whileShown = [&](const ScriptedPrompts::Shown &) { lockedWhileShown += !e.controllerCanWrite(); };
    e.navigator("DataSetDelete1")->trigger();
    QCOMPARE(lockedWhileShown, 0);
    QCOMPARE(e.w.prompts.shown().size(), 2);
    QCOMPARE(e.w.prompts.shown().last().icon, Prompts::Icon::Error);
    QVERIFY(!e.w.prompts.lastText().isEmpty() && e.w.prompts.lastText() != base::TipInArchive);
    QCOMPARE(e.storedTypes(), QStringList({"СЭО-101/01", "СЭО-101/02", "СЭБ-2/01"}));
}

// A row being typed that its rules refuse stops the walk: said once, nothing deleted, the
// typing kept.
void TstTipEditor::deleteStoppedByARefusedEdit()
{
    Editor e;
    QVERIFY(e.ready);
    base::DBGrid *grid = e.t->DBTip;
    QVERIFY(e.w.focus(grid));
    grid->setCurrentIndex(grid->model()->index(2, 1));
    e.fill({{"PImax", ""}});
    QVERIFY(e.w.focus(grid));
    e.w.main().ASelectAll->trigger();
    e.navigator("DataSetDelete1")->trigger();
    QCOMPARE(e.w.prompts.texts(), QStringList({DeleteQuestion, base::TipFieldsMissing}));
    QCOMPARE(e.storedTypes(), QStringList({"СЭО-101/01", "СЭО-101/02", "СЭБ-2/01"}));
    QCOMPARE(e.tip->state(), base::DataSet::State::Edit);
}

void TstTipEditor::deleteAnsweredNo()
{
    Editor e;
    QVERIFY(e.ready);
    const QStringList before = e.storedTypes();
    base::DBGrid *grid = e.t->DBTip;

    // Only from the grid: in a field of the panel Ctrl+Del asks nothing.
    auto *maker = e.control<QLineEdit>("DBEditMaker");
    QVERIFY(e.w.focus(maker));
    e.navigator("DataSetDelete1")->trigger();
    QVERIFY(e.w.prompts.shown().isEmpty());

    QVERIFY(e.w.focus(grid));
    e.w.main().ASelectAll->trigger();
    e.w.prompts.answerQuestions({false});
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(e.w.prompts.texts(), QStringList(DeleteQuestion));
    QCOMPARE(e.storedTypes(), before);
    QCOMPARE(e.tip->rowCount(), 3);
}

void TstTipEditor::refreshAndCloseKeepTheCellBeingTyped()
{
    Editor e;
    QVERIFY(e.ready);
    QVERIFY(e.w.focus(e.t->DBTip));
    // A maker typed into its cell, the cell not left: F5, then the same with closing.
    const auto typeWithoutLeaving = [&](const QString &text) {
        const QModelIndex cell = e.t->DBTip->model()->index(e.tip->currentRow(), e.tip->fieldIndex("PMaker"));
        e.t->DBTip->setCurrentIndex(cell);
        e.t->DBTip->edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        typeText(editor, text);
    };
    const QVariant key = e.tip->currentValue("PIndex");
    typeWithoutLeaving("Завод при обновлении");
    e.w.main().ARefrech->trigger();
    QCOMPARE(e.scalar("SELECT PMaker FROM TTip WHERE PIndex = " + key.toString()).toString(),
             QString("Завод при обновлении"));
    QVERIFY(e.w.prompts.shown().isEmpty());

    QVERIFY(e.w.focus(e.t->DBTip));
    typeWithoutLeaving("Завод при закрытии");
    QVERIFY(e.w.main().close());
    QCOMPARE(e.scalar("SELECT PMaker FROM TTip WHERE PIndex = " + key.toString()).toString(),
             QString("Завод при закрытии"));
}

QTEST_MAIN(TstTipEditor)
#include "tst_tipeditor.moc"
