#pragma once

#include <QSpinBox>

// A number field whose reading never fails: typed text beyond the range reads
// as the nearest bound, anything that is not a whole number reads as the
// minimum, focused or not. Setting a value clamps it into the range.
class SpinEdit : public QSpinBox
{
    Q_OBJECT
public:
    SpinEdit(int minimum, int maximum, QWidget *parent = nullptr);

    // The value as the field's text stands now.
    int currentValue() const;
    void setValue(int value);

signals:
    // Typed text beyond the range was brought into it, when the editing ended.
    void clamped(const QString &typed, int value);

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
    StepEnabled stepEnabled() const override;

private:
    void editingEnded();

    QString m_typed;
};
