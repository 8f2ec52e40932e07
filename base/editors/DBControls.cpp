#include "base/editors/DBControls.h"

#include "base/data/EditDataSet.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QLocale>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace base {

namespace {

/// Runs `show` whenever what `dataSet` shows of its current row may have changed.
void follow(EditDataSet &dataSet, QObject *control, const std::function<void()> &show)
{
    QObject::connect(&dataSet, &DataSet::currentRowChanged, control, show);
    QObject::connect(&dataSet, &DataSet::stateChanged, control, show);
    QObject::connect(dataSet.model(), &QAbstractItemModel::dataChanged, control, show);
    QObject::connect(dataSet.model(), &QAbstractItemModel::modelReset, control, show);
}

/// The value of a typed number: a comma or a point is the decimal sign, whatever the
/// regional settings say; nullopt while the text is not (yet) a number.
std::optional<double> typedNumber(const QString &text, int *places)
{
    QString t = text.trimmed();
    t.replace(QLocale().decimalPoint(), QStringLiteral("."));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    int dots = 0, digits = 0;
    *places = 0;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('-') && i == 0)
            continue;
        if (c == QLatin1Char('.')) {
            ++dots;
            continue;
        }
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
        ++digits;
        if (dots)
            ++*places;
    }
    if (dots > 1 || digits == 0)
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

class RangeValidator final : public QValidator
{
public:
    explicit RangeValidator(DBNumberEdit &edit) : QValidator(&edit), m_edit(edit) {}

    State validate(QString &input, int &) const override
    {
        const QString t = input.trimmed();
        if (t.isEmpty())
            return Acceptable; // NULL
        const bool negativeAllowed = m_edit.minimum() < 0;
        if (t.startsWith(QLatin1Char('-')) && !negativeAllowed)
            return Invalid;
        int places = 0;
        const std::optional<double> v = typedNumber(t, &places);
        // "-", "," and "-," lead to a number; anything else is typed as it is and refused
        // with a word when the row is posted, never dropped key by key into another number.
        if (!v)
            return Intermediate;
        if (places > m_edit.decimals())
            return Invalid;
        // More digits only move a value further from the range on its own side of 0.
        if (*v > m_edit.maximum())
            return *v > 0 ? Invalid : Intermediate;
        if (*v < m_edit.minimum())
            return *v < 0 ? Invalid : Intermediate;
        return Acceptable;
    }

private:
    const DBNumberEdit &m_edit;
};

} // namespace

// ---- DBCheckBox ---------------------------------------------------------------------------

DBCheckBox::DBCheckBox(EditDataSet &dataSet, const QString &field, const QString &name, const QString &caption,
                       QWidget *parent)
    : QCheckBox(caption, parent), m_dataSet(dataSet), m_field(field)
{
    setObjectName(name);
    setAccessibleName(caption);
    follow(dataSet, this, [this] { showField(); });
    // clicked: the user's change (a click, the space bar), never the row shown.
    connect(this, &QCheckBox::clicked, this, [this](bool ticked) {
        m_writing = true;
        const bool written = m_dataSet.setValue(m_field, ticked);
        m_writing = false;
        if (!written)
            showField();
    });
    showField();
}

void DBCheckBox::showField()
{
    if (!m_writing)
        setChecked(m_dataSet.currentValue(m_field).toBool());
}

// ---- DBNumberEdit -------------------------------------------------------------------------

DBNumberEdit::DBNumberEdit(EditDataSet &dataSet, const QString &field, const QString &name, const QString &caption,
                           QWidget *parent)
    : QLineEdit(parent), m_dataSet(dataSet), m_field(field)
{
    setObjectName(name);
    setAccessibleName(caption);
    setValidator(new RangeValidator(*this));
    follow(dataSet, this, [this] { showField(); });
    connect(this, &QLineEdit::textEdited, this, &DBNumberEdit::write);
    showField();
}

DBNumberEdit &DBNumberEdit::setRange(double min, double max, int decimals)
{
    m_min = min;
    m_max = max;
    m_decimals = decimals;
    return *this;
}

DBNumberEdit &DBNumberEdit::setStep(double step)
{
    m_step = step;
    return *this;
}

void DBNumberEdit::showField()
{
    // As the grid shows it: the stored value, or a text typed that is no number.
    if (!m_writing)
        setText(m_dataSet.model()->index(m_dataSet.currentRow(), m_dataSet.fieldIndex(m_field)).data().toString());
}

/// A text that can never become a number ("1e3x"), as against one on its way ("-", "1,").
bool DBNumberEdit::isNoNumber() const
{
    int places = 0;
    return !text().trimmed().isEmpty() && !typedNumber(text(), &places) && !typedNumber(text() + QLatin1Char('0'), &places);
}

void DBNumberEdit::write(const QString &text)
{
    const bool noNumber = isNoNumber();
    if (!hasAcceptableInput() && !noNumber) {
        m_dataSet.forgetTyped(m_field);
        return; // on the way to a value
    }
    m_writing = true;
    const bool written = m_dataSet.setText(m_dataSet.currentRow(), m_field, text, accessibleName());
    m_writing = false;
    if (!written && !noNumber)
        showField(); // no row to write into
}

void DBNumberEdit::stepBy(int steps)
{
    if (isReadOnly())
        return;
    int places = 0;
    const double now = typedNumber(text(), &places).value_or(0.0);
    const double scale = std::pow(10.0, m_decimals);
    const double next = std::clamp(std::nearbyint((now + steps * m_step) * scale) / scale, m_min, m_max);
    const QString t = QLocale().toString(next, 'f', m_decimals);
    setText(t);
    write(t);
}

void DBNumberEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        stepBy(event->key() == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DBNumberEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // What was written, as the field shows it ("1," becomes "1"; a value short of its
    // minimum gives way to the stored one).
    // A text that is no number stays as typed: the post names it.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason && !isNoNumber())
        showField();
}

} // namespace base
