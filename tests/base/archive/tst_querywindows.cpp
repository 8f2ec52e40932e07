// "Выбор данных" and "Данные из архива" as the user meets them: the two pages with their
// boxes, the rules that tie a condition to its column (by mouse or keyboard), the error
// bound fields, the archive's lists, everything kept between openings; the result with
// only the chosen columns, verdict codes as words, regional dates and numbers, read as the
// grid scrolls, run again by F5 and handed to the export.
#include "base/grid/DBNavigator.h"
#include "base/export/ExportSource.h"
#include "common/Database.h"
#include "tests/base/archive/QueryFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>

using fixtures::QueryArchive;
using namespace base::query;

using fixtures::shownTitles;

namespace {

/// The text a cell of `field` shows, as its column's delegate gives it.
QString cellText(const base::DBGrid *grid, int row, const QString &field)
{
    const QModelIndex index = grid->model()->index(row, grid->dataSet()->fieldIndex(field));
    auto *cells = static_cast<QStyledItemDelegate *>(grid->itemDelegateForIndex(index));
    return cells->displayText(index.data(Qt::DisplayRole), QLocale());
}

QList<bool> enabled(std::initializer_list<QWidget *> widgets)
{
    QList<bool> out;
    for (const QWidget *w : widgets)
        out << w->isEnabled();
    return out;
}

} // namespace

class TstQueryWindows : public QObject
{
    Q_OBJECT
private slots:
    void builderHasItsPagesBoxesAndToolbar();
    void conditionsLockTheirColumnsWhateverTicksThem();
    void boundFieldsTakeOnlyWhatMakesANumber();
    void listsOfTheArchiveAndEveryChoiceStayBetweenOpenings();
    void resultShowsTheChosenColumnsOnly();
    void refreshRunsTheSameStatementAndExportCopiesIt();
    void aLongResultIsReadAsTheGridScrolls();
};

void TstQueryWindows::builderHasItsPagesBoxesAndToolbar()
{
    QueryArchive f;
    QVERIFY(f.ready);
    base::TFSQLShape &s = *f.shape;
    QCOMPARE(s.windowTitle(), QString("Выбор данных"));
    QCOMPARE(s.Notebook1->tabPosition(), QTabWidget::South);
    QCOMPARE(s.Notebook1->tabText(0), QString("Параметры запроса"));
    QCOMPARE(s.Notebook1->tabText(1), QString("Условия выбора "));
    QCOMPARE(s.Notebook1->widget(0)->findChild<QLabel *>()->text(), QString("Отметьте поля для запроса из архива"));

    // The boxes in select order, each in its group; the registers' captions begin with a Latin C.
    const QString counting = QString("C") + "четное устройство (Тариф %1)";
    const QStringList captions{"Дата", "Тип", "Идентификатор", "Тест", "Позиция счетчика", "Номер стенда", "Номер",
                               "Чувствительность", "Самоход", counting.arg(1), counting.arg(2), "Итог", "Номер точки",
                               "% Напряжение", "% Ток", "Инверсия тока", "КМ", "Средняя %", "СКО",
                               "Количество измерений", "max %", "min %"};
    const QStringList names{"CBDate", "CBTip", "CBID", "CBTest", "CBPositionCH", "CBPositionStend", "CBNumber",
                            "CBsensitivity", "CBSamochod", "CBSU", "CBSU1", "CBTotal", "CBNumPoint", "CBvoltP",
                            "CBTokP", "CBInverseTok", "CBKM", "CBMeasure", "CBSKOMeasure", "CBCountMeasure",
                            "CBmaxMeasure", "CBminMeasure"};
    for (int i = 0; i < FieldCount; ++i) {
        const QCheckBox *box = s.fieldBoxes[i];
        QCOMPARE(box->objectName(), names[i]);
        QCOMPARE(box->text(), captions[i]);
        QCOMPARE(box->accessibleName(), captions[i]);
        const QString group = i <= Test ? "Тип счетчика" : i <= Total ? "Счетчики" : "Результаты поверки";
        QCOMPARE(qobject_cast<QGroupBox *>(box->parentWidget())->title(), group);
        QVERIFY(!box->isChecked());
    }
    QCOMPARE(captions[SU].front(), QChar('C'));

    QCOMPARE(s.CheckBoxData->text(), QString("По дате поверки"));
    QCOMPARE(s.CBMistakeCondition->text(), QString("По значению погрешности"));
    QCOMPARE(s.CBTipIdentB->text(), QString("По типу и обозначению"));
    QCOMPARE(s.CBNumberB->text(), QString("По номеру счетчика"));
    QCOMPARE(s.CBTotalB->text(), QString("По итогу поверки"));
    QCOMPARE(s.GBData->title(), QString("Дата поверки"));
    QCOMPARE(s.GBMistake->title(), QString("Значения погрешности"));
    QCOMPARE(s.GBTip->title(), QString("Тип и обозначение счетчика "));
    QCOMPARE((QStringList{s.RBDataBefore->text(), s.RBDataAfter->text(), s.RBDataFrom->text()}),
             (QStringList{"до", "после", "от "}));
    QCOMPARE((QStringList{s.RBResultLess->text(), s.RBResultMore->text(), s.RBResultFrom->text()}),
             (QStringList{"меньше", "больше", "от "}));
    QVERIFY(s.RBDataBefore->isChecked() && s.RBResultLess->isChecked());
    for (QLineEdit *e : {static_cast<QLineEdit *>(s.ELess), static_cast<QLineEdit *>(s.EMore),
                         static_cast<QLineEdit *>(s.EFrom), static_cast<QLineEdit *>(s.ETo)}) {
        QCOMPARE(e->text(), QString("0"));
        QCOMPARE(e->maxLength(), 7);
    }
    QVERIFY(s.EIdentificator->isReadOnly());
    QCOMPARE(s.EIdentificator->accessibleName(), QString("Обозначение"));
    QCOMPARE(s.CBTotalList->count(), 3);
    QCOMPARE((QStringList{s.CBTotalList->itemText(0), s.CBTotalList->itemText(1), s.CBTotalList->itemText(2)}),
             (QStringList{"Нет данных", "Годен", "Не годен"}));
    QCOMPARE(s.CBTotalList->currentText(), QString("Нет данных"));

    // The toolbar: the query on the left; selecting on the first page only.
    const QList<QAction *> tools = s.ToolBar->actions();
    QCOMPARE(tools.first(), s.AGenerateSQL);
    QCOMPARE(s.AGenerateSQL->text(), QString("Выполнить запрос"));
    QCOMPARE(s.ASelect->text(), QString("Выделить все"));
    QCOMPARE(s.ADeSelect->text(), QString("Снять выделение"));
    QCOMPARE(tools.indexOf(s.ASelect) + 1, tools.indexOf(s.ADeSelect));
    QVERIFY(s.ASelect->isVisible() && s.ADeSelect->isVisible());
    s.Notebook1->setCurrentIndex(1);
    QVERIFY(!s.ASelect->isVisible() && !s.ADeSelect->isVisible() && s.AGenerateSQL->isVisible());
    s.Notebook1->setCurrentIndex(0);
    QVERIFY(s.ASelect->isVisible() && s.ADeSelect->isVisible());

    // F1 asks for the builder's own page (this folder has no help, so it says where it looked).
    s.findChild<QAction *>("AHelpTopic")->trigger();
    QVERIFY(f.w.prompts.lastText().endsWith("sqlshape.html"));
}

void TstQueryWindows::conditionsLockTheirColumnsWhateverTicksThem()
{
    QueryArchive f;
    QVERIFY(f.ready);
    base::TFSQLShape &s = *f.shape;
    s.FormShow();
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    // Nothing ticked: every condition's controls are off, every field box free.
    QCOMPARE(enabled({s.GBData, s.GBMistake, s.GBTip, s.DBLCNumber, s.CBTotalList}), QList<bool>(5, false));
    for (QCheckBox *box : s.fieldBoxes)
        QVERIFY(box->isEnabled());

    struct Lock
    {
        QCheckBox *condition;
        QWidget *controls;
        QList<Field> fields;
    };
    const QList<Lock> locks{{s.CBNumberB, s.DBLCNumber, {Number}},
                            {s.CBTotalB, s.CBTotalList, {Total}},
                            {s.CBTipIdentB, s.GBTip, {Tip, ID}},
                            {s.CBMistakeCondition, s.GBMistake, {Measure}},
                            {s.CheckBoxData, s.GBData, {Date}}};
    s.Notebook1->setCurrentIndex(1);
    for (const Lock &l : locks) {
        // By the mouse …
        QTest::mouseClick(l.condition, Qt::LeftButton, {}, QPoint(4, l.condition->height() / 2));
        QVERIFY2(l.condition->isChecked(), qPrintable(l.condition->text()));
        QVERIFY(l.controls->isEnabled());
        for (Field field : l.fields)
            QVERIFY(s.fieldBoxes[field]->isChecked() && !s.fieldBoxes[field]->isEnabled());
        // … and off again by the keyboard: the column is free and keeps its tick.
        l.condition->setFocus();
        QTest::keyClick(l.condition, Qt::Key_Space);
        QVERIFY(!l.condition->isChecked());
        QVERIFY(!l.controls->isEnabled());
        for (Field field : l.fields)
            QVERIFY(s.fieldBoxes[field]->isChecked() && s.fieldBoxes[field]->isEnabled());
        QTest::keyClick(l.condition, Qt::Key_Space); // on again, for the selection below
        for (Field field : l.fields)
            QVERIFY(!s.fieldBoxes[field]->isEnabled());
    }

    // Selecting touches the free boxes only.
    s.Notebook1->setCurrentIndex(0);
    s.ADeSelect->trigger();
    for (int i = 0; i < FieldCount; ++i)
        QCOMPARE(s.fieldBoxes[i]->isChecked(), QList<int>({Date, Tip, ID, Number, Total, Measure}).contains(i));
    s.ASelect->trigger();
    for (QCheckBox *box : s.fieldBoxes)
        QVERIFY(box->isChecked());

    // Only the dates and values of the chosen button are open.
    s.Notebook1->setCurrentIndex(1);
    QCOMPARE(enabled({s.DTBefore, s.DTAfter, s.DTFrom, s.DTTo}), (QList<bool>{true, false, false, false}));
    QTest::mouseClick(s.RBDataFrom, Qt::LeftButton, {}, QPoint(4, s.RBDataFrom->height() / 2));
    QCOMPARE(enabled({s.DTBefore, s.DTAfter, s.DTFrom, s.DTTo}), (QList<bool>{false, false, true, true}));
    s.RBResultMore->setChecked(true);
    QCOMPARE(enabled({s.ELess, s.EMore, s.EFrom, s.ETo}), (QList<bool>{false, true, false, false}));
    s.RBResultFrom->setChecked(true);
    QCOMPARE(enabled({s.ELess, s.EMore, s.EFrom, s.ETo}), (QList<bool>{false, false, true, true}));
    // A condition turned off closes its group whatever button is chosen.
    s.CheckBoxData->setChecked(false);
    QCOMPARE(enabled({s.DTBefore, s.DTAfter, s.DTFrom, s.DTTo}), QList<bool>(4, false));
    s.hide();
}

void TstQueryWindows::boundFieldsTakeOnlyWhatMakesANumber()
{
    QueryArchive f;
    QVERIFY(f.ready);
    base::TFSQLShape &s = *f.shape;
    s.CBMistakeCondition->setChecked(true);
    s.RBResultFrom->setChecked(true);
    QLineEdit *e = s.EFrom;
    e->clear();
    QTest::keyClicks(e, "a-1x,5 e");
    QCOMPARE(e->text(), QString("-1.5"));
    QTest::keyClick(e, Qt::Key_Backspace);
    QCOMPARE(e->text(), QString("-1."));
    QTest::keyClick(e, Qt::Key_Comma, Qt::KeypadModifier);
    QCOMPARE(e->text(), QString("-1.."));
    QTest::keyClicks(e, "123456789");
    QCOMPARE(e->text(), QString("-1..123")); // seven characters at most
    // Editing keys and shortcuts keep working; pasted text obeys the same characters.
    QTest::keyClick(e, Qt::Key_Home);
    QTest::keyClick(e, Qt::Key_Delete);
    QCOMPARE(e->text(), QString("1..123"));
    e->selectAll();
    e->insert("1,5");
    QCOMPARE(e->text(), QString("1..123"));
    e->selectAll();
    e->insert("2.5");
    QCOMPARE(e->text(), QString("2.5"));
}

void TstQueryWindows::listsOfTheArchiveAndEveryChoiceStayBetweenOpenings()
{
    QueryArchive f;
    QVERIFY(f.ready);
    base::TFSQLShape &s = *f.shape;
    QVERIFY(!f.query(
        [&](base::TFSQLShape &) {
            // The types the archive uses (the demo's other types not among them), each with
            // its designation in the list.
            QCOMPARE(s.DBLCTip->count(), 2);
            QCOMPARE(s.DBLCTip->itemText(0), QString("СО-А"));
            auto *list = qobject_cast<QTableView *>(s.DBLCTip->view());
            QVERIFY(list);
            QStringList listed;
            for (int c = 0; c < list->model()->columnCount(); ++c)
                if (!list->isColumnHidden(c))
                    listed << list->model()->index(1, c).data().toString();
            QCOMPARE(listed, (QStringList{"СО-Б", "Б-2"}));
            QCOMPARE(s.DBLCTip->currentIndex(), -1);
            QCOMPARE(s.EIdentificator->text(), QString());
            QueryArchive::choose(s.DBLCTip, "СО-Б");
            QCOMPARE(s.EIdentificator->text(), QString("Б-2"));
            // The numbers, each once.
            QStringList numbers;
            for (int i = 0; i < s.DBLCNumber->count(); ++i)
                numbers << s.DBLCNumber->itemText(i);
            QCOMPARE(numbers, (QStringList{"N1", "N2", "Q\"1", "Q\"1'"}));
            QueryArchive::choose(s.DBLCNumber, "N2");

            s.fieldBoxes[KM]->setChecked(true);
            s.CBTipIdentB->setChecked(true);
            s.CBNumberB->setChecked(true);
            s.CheckBoxData->setChecked(true);
            s.RBDataFrom->setChecked(true);
            s.DTFrom->setDate(QDate(2026, 12, 1));
            s.CBMistakeCondition->setChecked(true);
            s.RBResultMore->setChecked(true);
            s.EMore->setText("0.25");
            s.CBTotalList->setCurrentIndex(2);
            s.Notebook1->setCurrentIndex(1);
        },
        false));

    // The controller saves another meter and the lists are read again (F5): the next opening
    // finds everything as it was left, and the new number among the others.
    f.addMeter(f.runs[2], 1, 4, "N0", {0, 0, 0, 0, 1});
    f.w.main().ARefrech->trigger();
    QVERIFY(!f.query(
        [&](base::TFSQLShape &) {
            QCOMPARE(s.DBLCNumber->itemText(0), QString("N0"));
            QCOMPARE(s.DBLCNumber->currentText(), QString("N2"));
            QCOMPARE(s.DBLCNumber->keyValue(), QVariant("N2"));
            QCOMPARE(s.DBLCTip->keyValue(), QVariant(f.tipB));
            QCOMPARE(s.EIdentificator->text(), QString("Б-2"));
            QVERIFY(s.fieldBoxes[KM]->isChecked());
            QVERIFY(s.CBTipIdentB->isChecked() && s.CBNumberB->isChecked() && s.CheckBoxData->isChecked());
            QVERIFY(s.RBDataFrom->isChecked() && s.RBResultMore->isChecked());
            QCOMPARE(s.DTFrom->date(), QDate(2026, 12, 1));
            QCOMPARE(s.EMore->text(), QString("0.25"));
            QCOMPARE(s.CBTotalList->currentIndex(), 2);
            QCOMPARE(s.Notebook1->currentIndex(), 1);
            QVERIFY(s.fieldBoxes[Number]->isChecked() && !s.fieldBoxes[Number]->isEnabled());
        },
        false));

    // A number gone from the archive is no longer chosen.
    f.run("DELETE FROM TPositionCH WHERE PNumber = 'N2'");
    QVERIFY(!f.query(
        [&](base::TFSQLShape &) {
            QCOMPARE(s.DBLCNumber->currentIndex(), -1);
            QVERIFY(s.DBLCNumber->keyValue().isNull());
            QCOMPARE(s.DBLCTip->currentText(), QString("СО-Б"));
        },
        false));
}

void TstQueryWindows::resultShowsTheChosenColumnsOnly()
{
    QueryArchive f;
    QVERIFY(f.ready);
    base::TFSQL &sql = *f.sql;
    base::DBGrid *grid = sql.DBSQL;
    QCOMPARE(sql.windowTitle(), QString("Данные из архива"));
    QCOMPARE(sql.helpContext(), 7);
    QCOMPARE(grid->model()->columnCount(), 0); // nothing before the first query

    // Shown in the window's order, not the order of the select list.
    QVERIFY(f.query([](base::TFSQLShape &s) {
        for (Field field : {Date, Samochod, Total, Number, Measure})
            s.fieldBoxes[field]->setChecked(true);
        s.CBNumberB->setChecked(true);
        QueryArchive::choose(s.DBLCNumber, "N1");
    }));
    QCOMPARE(shownTitles(grid), (QStringList{"Дата", "Номер", "Погрешность, %", "Самоход", "Итог"}));
    QCOMPARE(grid->model()->rowCount(), 3);
    int row = -1; // meter 1, point 2
    for (int r = 0; r < 3; ++r)
        if (f.w.dm().ADOSQL->value(r, "PMeasure").toDouble() == -0.2)
            row = r;
    QVERIFY(row >= 0);
    const QLocale locale;
    QCOMPARE(cellText(grid, row, "PDate"), locale.toString(QDateTime(QDate(2026, 12, 10), QTime(9, 0)),
                                                           locale.dateFormat(QLocale::ShortFormat) + " HH:mm:ss"));
    QCOMPARE(cellText(grid, row, "PMeasure"), locale.toString(-0.2));
    QCOMPARE(cellText(grid, row, "PSamochod"), QString("Нет"));
    QCOMPARE(cellText(grid, row, "PTotal"), QString("Годен"));

    // Another query: other columns, each coded one with its own words wherever it now stands.
    // (The position and the test now stand where the creep and the verdict stood.)
    QVERIFY(f.query([](base::TFSQLShape &s) {
        s.CBNumberB->setChecked(false);
        s.ADeSelect->trigger();
        for (Field field : {Date, Tip, Test, PositionCH, Sensitivity, SU, SU1, Total})
            s.fieldBoxes[field]->setChecked(true);
    }));
    QCOMPARE(shownTitles(grid), (QStringList{"Дата", "Тип", "Чувствительность", "Счетное устр(тариф1)",
                                             "Счетное устр(тариф2)", "Итог", "Позиция", "Тест"}));
    const base::DataSet &result = *f.w.dm().ADOSQL;
    QCOMPARE(result.rowCount(), 5);
    row = -1; // meter 2 of run 1
    for (int r = 0; r < result.rowCount(); ++r)
        if (result.value(r, "PPositionCh").toInt() == 2 && result.value(r, "PNameTable").toString() == "Т1")
            row = r;
    QVERIFY(row >= 0);
    QCOMPARE(cellText(grid, row, "PSensitivity"), QString("Нет"));
    QCOMPARE(cellText(grid, row, "PCountDevice"), QString("Не годен"));
    QCOMPARE(cellText(grid, row, "PCountDevice1"), QString("Не проводился"));
    QCOMPARE(cellText(grid, row, "PTotal"), QString("Не годен"));
    QCOMPARE(cellText(grid, row, "PPositionCh"), QString("2"));
    QCOMPARE(cellText(grid, row, "PNameTable"), QString("Т1"));

    // Read-only, several rows at once, the main window's menu; the navigator moves only and
    // offers the builder.
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
    base::DBNavigator &nav = *sql.navigator();
    for (QAction *shown : {nav.DataSetFirst1, nav.DataSetPrior1, nav.DataSetNext1, nav.DataSetLast1})
        QVERIFY(shown->isVisible());
    for (QAction *hidden : {nav.DataSetInsert1, nav.DataSetDelete1, nav.DataSetPost1, nav.DataSetCancel1})
        QVERIFY(!hidden->isVisible());
    QVERIFY(nav.actions().contains(f.w.main().ASelect));
    QVERIFY(f.w.focus(grid));
    QCOMPARE(f.w.main().CurrentGrid(), grid);
    f.w.main().ASelectAll->trigger();
    QCOMPARE(grid->selection(), base::DBGrid::Selection::All);
}

void TstQueryWindows::refreshRunsTheSameStatementAndExportCopiesIt()
{
    QueryArchive f;
    QVERIFY(f.ready);
    QVERIFY(f.query([](base::TFSQLShape &s) {
        s.fieldBoxes[PositionCH]->setChecked(true);
        s.CBNumberB->setChecked(true);
        QueryArchive::choose(s.DBLCNumber, "N1");
        s.CBMistakeCondition->setChecked(true);
        s.RBResultMore->setChecked(true);
        s.EMore->setText("-0.1");
    }));
    const QString statement = " Select TPositionCH.PPositionCH ,TPositionCH.PNumber ,TResult.PMeasure  From (TPositionCH "
                              "INNER JOIN TResult ON TPositionCH.PIndex = TResult.PSecIndex) Where (TResult.PMeasure > ?) "
                              "and (TPositionCh.PNumber = ?)";
    QCOMPARE(f.sql->statement()->text(), statement);
    QCOMPARE(f.resultRows(), (QStringList{"1|N1|0.5", "3|N1|0"}));

    // What the controller saved since shows with F5, under the same conditions.
    f.addResult(f.meters[4], 2, 0.75);
    f.addResult(f.meters[4], 3, -0.75);
    f.w.main().ARefrech->trigger();
    QCOMPARE(f.sql->statement()->text(), statement);
    QCOMPARE(f.resultRows(), (QStringList{"1|N1|0.5", "3|N1|0", "3|N1|0.75"}));
    QCOMPARE(shownTitles(f.sql->DBSQL), (QStringList{"Номер", "Погрешность, %", "Позиция"}));

    // The export copies the same rows: the two parts and the values.
    const auto source = base::exportSourceOf(f.w.dm(), *f.sql->DBSQL);
    QVERIFY(source);
    QCOMPARE(source->selectPart, QString(" Select TPositionCH.PPositionCH ,TPositionCH.PNumber ,TResult.PMeasure "));
    QCOMPARE(source->selectPart + source->fromPart, statement);
    QCOMPARE(source->values, (QVariantList{-0.1, "N1"}));
}

void TstQueryWindows::aLongResultIsReadAsTheGridScrolls()
{
    QueryArchive f;
    QVERIFY(f.ready);
    const int many = 3000;
    {
        WriteTransaction t(f.w.dm().database());
        for (int i = 0; i < many; ++i)
            f.addResult(f.meters[0], 100 + i, 0.001 * i);
        QVERIFY(t.commit());
    }
    QVERIFY(f.query([](base::TFSQLShape &s) { s.fieldBoxes[NumPoint]->setChecked(true); }));
    base::DataSet &result = *f.w.dm().ADOSQL;
    QVERIFY(result.rowCount() < many);
    QVERIFY(result.canFetchMore());
    QVERIFY(result.last());
    QCOMPARE(result.rowCount(), many + 7);
}

QTEST_MAIN(TstQueryWindows)
#include "tst_querywindows.moc"
