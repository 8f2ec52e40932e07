// What the register's window tests share: controls found by their accessible names, as a
// screen reader (or the operator reading the captions) finds them, and typing that takes
// Cyrillic letters.
#pragma once

#include "tests/fixtures/BaseWindow.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace arshinTest {

/// The control of `root` whose accessible name is `name` (the first of its kind).
template <class T> T *named(const QWidget &root, const QString &name)
{
    for (T *w : root.findChildren<T *>())
        if (w->accessibleName() == name)
            return w;
    return nullptr;
}

/// Types `text` into `w` key by key; unlike QTest::keyClicks, Cyrillic letters too.
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

/// Replaces the text of the line edit captioned `caption` in `root` by typing.
inline bool retype(const QWidget &root, const QString &caption, const QString &text)
{
    auto *edit = named<QLineEdit>(root, caption);
    if (!edit || !edit->isEnabled())
        return false;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
    return true;
}

/// Clicks the button captioned `caption` in `root`.
inline bool click(const QWidget &root, const QString &caption)
{
    auto *button = named<QAbstractButton>(root, caption);
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

} // namespace arshinTest
