// The prompts seam: the scripted prompts record and answer as told; the widget prompts
// show real modal boxes with the given texts.
#include "common/Prompts.h"
#include "common/QtTranslations.h"
#include "tests/fixtures/ScriptedPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// Tests of the two prompt implementations: ScriptedPrompts from the fixtures and WidgetPrompts,
// which opens real boxes.
class TstPrompts : public QObject
{
    Q_OBJECT
private slots:
    void scriptedPromptsRecordAndAnswer();
    void scriptedDialogCanFillControls();
    void widgetPromptsShowModalBoxes();
    void questionsAskInRussian();
};

void TstPrompts::scriptedPromptsRecordAndAnswer()
{
    ScriptedPrompts p;
    // Answers are handed out in order; once the queue is empty, defaultAnswer is used.
    p.answerQuestions({false, true});
    p.defaultAnswer = false;
    // A message is recorded with its kind, icon, caption, text and stay-on-top flag.
    p.message(Prompts::Icon::Error, "Cap", "first", true);
    QCOMPARE(p.question("Q", "one?"), false);
    QCOMPARE(p.question("Q", "two?"), true);
    QCOMPARE(p.question("Q", "three?"), false);
    // texts() lists messages and questions together, in the order they were shown.
    QCOMPARE(p.texts(), (QStringList{"first", "one?", "two?", "three?"}));
    QCOMPARE(p.shown().first().kind, ScriptedPrompts::Shown::Message);
    QCOMPARE(p.shown().first().icon, Prompts::Icon::Error);
    QCOMPARE(p.shown().first().caption, QString("Cap"));
    QVERIFY(p.shown().first().topMost);
}

void TstPrompts::scriptedDialogCanFillControls()
{
    ScriptedPrompts p;
    QDialog dialog;
    dialog.setWindowTitle("Конфигурация ");
    auto *edit = new QLineEdit(&dialog);
    edit->setObjectName("E");
    // The handler gets the dialog to fill its controls, and its return value becomes the dialog's
    // result.
    p.onDialog([](QDialog &d) {
        d.findChild<QLineEdit *>("E")->setText("7");
        return false;
    });
    QVERIFY(!p.execDialog(dialog));
    QCOMPARE(edit->text(), QString("7"));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The handler was used up by the first call, so this one is accepted without changes.
    QVERIFY(p.execDialog(dialog)); // nothing scripted: accepted untouched
    // lastText records the dialog's title exactly, trailing space included.
    QCOMPARE(p.lastText(), QString("Конфигурация "));
}

void TstPrompts::widgetPromptsShowModalBoxes()
{
    WidgetPrompts p;
    QStringList seen;
    bool stayedOnTop = false;
    auto answer = [&](QMessageBox::StandardButton button) {
        // A zero-delay timer set before the blocking call fires inside the box's own event loop,
        // which is where the box can be found and clicked.
        QTimer::singleShot(0, this, [&, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen << box->windowTitle() + "|" + box->text();
            stayedOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            box->button(button)->click();
        });
    };
    answer(QMessageBox::Ok);
    // Passing true for stay-on-top is expected to set Qt::WindowStaysOnTopHint on the box.
    p.message(Prompts::Icon::Error, "Программа управления установкой TK710", "Запуск второй копии программы недопустим.", true);
    QVERIFY(stayedOnTop);
    answer(QMessageBox::No);
    QCOMPARE(p.question("Вопрос", "Удалить?"), false);
    answer(QMessageBox::Yes);
    QCOMPARE(p.question("Вопрос", "Удалить?"), true);
    QCOMPARE(seen.first(), QString("Программа управления установкой TK710|Запуск второй копии программы недопустим."));
    QCOMPARE(seen.size(), 3);
}

void TstPrompts::questionsAskInRussian()
{
    // Qt's own texts, whatever the system's language: the buttons of a question, a file dialog.
    QVERIFY(installQtTranslations(*QCoreApplication::instance()));
    WidgetPrompts p;
    QStringList buttons;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (QAbstractButton *b : box->buttons())
            buttons << b->text().remove(QLatin1Char('&'));
        box->button(QMessageBox::No)->click();
    });
    p.question("Вопрос", "Удалить все выделенные записи ?");
    // Sorting makes the comparison independent of the order of the buttons.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Да", "Нет"}));
}

QTEST_MAIN(TstPrompts)
#include "tst_prompts.moc"
