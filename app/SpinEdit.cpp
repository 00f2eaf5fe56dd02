#include "SpinEdit.h"

#include <QLineEdit>

namespace {

// Parses an optional sign followed by decimal digits. Magnitudes beyond any
// range the field can have saturate, so they still land on the right bound.
bool parseWhole(const QString &text, qint64 &result)
{
    constexpr qint64 Saturation = 10'000'000'000LL;
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return false;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        if (magnitude < Saturation)
            magnitude = magnitude * 10 + (c.unicode() - '0');
    }
    result = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

SpinEdit::SpinEdit(int minimum, int maximum, QWidget *parent)
    : QSpinBox(parent)
{
    setRange(minimum, maximum);
    QSpinBox::setValue(minimum);
    // The text as typed, before the field shows the value it reads as.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) { m_typed = text; });
    connect(this, &QAbstractSpinBox::editingFinished, this, &SpinEdit::editingEnded);
}

void SpinEdit::editingEnded()
{
    const QString typed = m_typed.trimmed();
    m_typed.clear();
    qint64 v = 0;
    if (parseWhole(typed, v) && (v < minimum() || v > maximum()))
        emit clamped(typed, valueFromText(typed));
}

int SpinEdit::currentValue() const
{
    return valueFromText(cleanText());
}

void SpinEdit::setValue(int value)
{
    QSpinBox::setValue(value);
}

// Anything made of digits, signs and decimal separators may be typed, also
// beyond the range; the reading sorts it out. Every such text is taken as
// acceptable so that the spin box's own value follows the text as it is typed.
QValidator::State SpinEdit::validate(QString &input, int &) const
{
    for (const QChar c : input) {
        const bool allowed = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                             || c == QLatin1Char('-') || c == QLatin1Char('+')
                             || c == QLatin1Char('.') || c == QLatin1Char(',');
        if (!allowed)
            return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

int SpinEdit::valueFromText(const QString &text) const
{
    qint64 v = 0;
    if (!parseWhole(text.trimmed(), v))
        return minimum();
    return static_cast<int>(qBound(qint64(minimum()), v, qint64(maximum())));
}

QString SpinEdit::textFromValue(int value) const
{
    return QString::number(value);
}

// Text typed beyond the range already reads as the bound, where the arrows
// would otherwise be disabled; a step then shows the value it reads as.
QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    if (cleanText() != textFromValue(value()))
        return StepUpEnabled | StepDownEnabled;
    return QSpinBox::stepEnabled();
}
