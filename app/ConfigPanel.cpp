#include "ConfigPanel.h"

#include "SpinEdit.h"
#include "Texts.h"
#include "WidgetPlacing.h"

#include <QCheckBox>
#include <QLabel>

#include <algorithm>

using namespace WidgetPlacing;

namespace {

// Rows 32 pixels apart; a time's label sits 8 pixels below its field's top.
constexpr int RowPitch = 32;
constexpr int TimeTop = 8;
constexpr int TimeLabelTop = 16;
constexpr int OptionTop = 16;
constexpr int LabelLeft = 64;
constexpr int TimeWidth = 41;
constexpr int DesignRows = 3;

} // namespace

ConfigPanel::ConfigPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConfigPanel"));

    QList<ConfigField> times;
    QList<ConfigField> options;
    for (const ConfigField &f : ConfigField::all())
        (f.kind == ConfigField::Time ? times : options).append(f);

    // Made in the order of the window's design: the labels, the first
    // option, the times, the other options.
    QList<QLabel *> labels;
    for (qsizetype row = 0; row < times.size(); ++row) {
        const ConfigField &f = times[row];
        auto *label = placeFitted(new QLabel(Texts::configFieldLabel(f.id), this), f.labelName, LabelLeft,
                                  TimeLabelTop + RowPitch * int(row), f.captionWidth, 13);
        label->setAccessibleDescription(Texts::configFieldDescription(f.id));
        labels << label;
    }
    auto addOption = [this](const ConfigField &f, int row) {
        QCheckBox *box = placeFitted(new QCheckBox(Texts::configFieldLabel(f.id), this), f.controlName, 248,
                                     OptionTop + RowPitch * row, f.captionWidth, 17);
        box->setAccessibleDescription(Texts::configFieldDescription(f.id));
        m_options[f.id] = box;
        connect(box, &QCheckBox::toggled, this, [this] {
            if (!m_setting)
                emit edited();
        });
    };
    if (!options.isEmpty())
        addOption(options.front(), 0);
    for (qsizetype row = 0; row < times.size(); ++row) {
        const ConfigField &f = times[row];
        // Design values; start-up shows the configuration's own at once.
        SpinEdit *edit = place(new SpinEdit(f.minimum, f.maximum, this), f.controlName, 16,
                               TimeTop + RowPitch * int(row), TimeWidth, 22);
        edit->setValue(f.designValue);
        labels[row]->setBuddy(edit);
        m_times[f.id] = edit;
        showRange(edit, f);
        connect(edit, &SpinEdit::valueChanged, this, [this] {
            if (!m_setting)
                emit edited();
        });
    }
    for (qsizetype row = 1; row < options.size(); ++row)
        addOption(options[row], int(row));

    // Each time as wide as its widest value needs in the font in use; the
    // labels move right by as much as the widest field grew.
    int grown = 0;
    for (const ConfigField &f : times) {
        SpinEdit *edit = m_times[f.id];
        // The style's own margins count only once it has polished the field.
        edit->ensurePolished();
        edit->resize(std::max(edit->width(), edit->sizeHint().width()), edit->height());
        grown = std::max(grown, edit->width() - TimeWidth);
    }
    for (QLabel *label : labels)
        label->move(LabelLeft + grown, label->y());

    // Tab order: top to bottom, left to right, as the controls stand.
    m_rows = int(std::max(times.size(), options.size()));
    for (qsizetype row = 0; row < m_rows; ++row) {
        if (row < times.size())
            m_tabOrder << m_times[times[row].id];
        if (row < options.size())
            m_tabOrder << m_options[options[row].id];
    }
    for (qsizetype i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
}

// The range in a tooltip, and a note when typed text was brought into it.
void ConfigPanel::showRange(SpinEdit *edit, const ConfigField &field)
{
    edit->setToolTip(Texts::rangeToolTip(field.minimum, field.maximum));
    const QString caption = Texts::configKeyCaption(QLatin1String(field.key));
    const int minimum = field.minimum;
    const int maximum = field.maximum;
    connect(edit, &SpinEdit::clamped, this, [this, caption, minimum, maximum](const QString &typed, int value) {
        emit valueClamped(Texts::valueClamped(caption, typed, minimum, maximum, value));
    });
}

QWidget *ConfigPanel::firstInTabOrder() const { return m_tabOrder.front(); }
QWidget *ConfigPanel::lastInTabOrder() const { return m_tabOrder.back(); }
int ConfigPanel::extraHeight() const { return RowPitch * std::max(0, m_rows - DesignRows); }

int ConfigPanel::value(ConfigField::Id id) const
{
    if (const QCheckBox *box = m_options[id])
        return box->isChecked() ? 1 : 0;
    return m_times[id]->currentValue();
}

void ConfigPanel::setValue(ConfigField::Id id, int value)
{
    m_setting = true;
    if (QCheckBox *box = m_options[id])
        box->setChecked(value != 0);
    else
        m_times[id]->setValue(value);
    m_setting = false;
}

void ConfigPanel::setLocked(bool locked)
{
    for (QWidget *control : std::as_const(m_tabOrder))
        control->setEnabled(!locked);
}
