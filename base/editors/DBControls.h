// Controls of an editor's panel that show one field of a dataset's current row and write
// what the user changes into that row (the row goes into Edit; the post comes from the
// navigator, from leaving the row, or from closing the program). They show the row again
// whenever it moves, is read again, posted or cancelled.
#pragma once

#include <QCheckBox>
#include <QLineEdit>

namespace base {

class EditDataSet;

/// A flag field as a check box; NULL shows unticked.
class DBCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    /// `name` is the component name, `caption` the text beside the box (also its
    /// accessible name).
    DBCheckBox(EditDataSet &dataSet, const QString &field, const QString &name, const QString &caption,
               QWidget *parent = nullptr);
    QString field() const { return m_field; }

private:
    void showField();

    EditDataSet &m_dataSet;
    QString m_field;
    bool m_writing = false;
};

/// A number field typed in the regional format (or with '.'), within [min, max] and with
/// at most `decimals` places: keys that would leave the range or add a place do nothing.
/// Up and Down step by `step` within the range. Empty is NULL. A value short of a minimum
/// above 0 is not written, and the field shows the stored value again when it is left.
class DBNumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    /// `name` is the component name and `caption` its accessible name.
    DBNumberEdit(EditDataSet &dataSet, const QString &field, const QString &name, const QString &caption,
                 QWidget *parent = nullptr);
    DBNumberEdit &setRange(double min, double max, int decimals = 0);
    DBNumberEdit &setStep(double step);

    QString field() const { return m_field; }
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    int decimals() const { return m_decimals; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void write(const QString &text);
    bool isNoNumber() const;
    void stepBy(int steps);

    EditDataSet &m_dataSet;
    QString m_field;
    double m_min = 0;
    double m_max = 0;
    int m_decimals = 0;
    double m_step = 1;
    bool m_writing = false;
};

} // namespace base
