#include "ConfigPanel.h"

#include "SpinEdit.h"
#include "WidgetPlacing.h"

#include <QCheckBox>
#include <QLabel>

using namespace WidgetPlacing;

namespace {

// How a field's control shows in the window: its objectName, its label's
// (a time's) and width, the caption and the description kept for assistive
// technology (hints are off in this window).
struct Face
{
    const char *name;
    const char *labelName;
    int width;
    QString caption;
    QString description;
};

Face faceOf(ConfigField::Id id)
{
    switch (id) {
    case ConfigField::Predzvaneni:
        return {"SEpredzvaneni", "Label1", 100, ConfigPanel::tr("[s]  čas  předzvánění"), QString()};
    case ConfigField::PoklesZavor:
        return {"SEpoklesCas", "Label2", 106, ConfigPanel::tr("[s]  čas  poklesu závor"), QString()};
    case ConfigField::Reset:
        return {"SEreset1", "Label6", 121, ConfigPanel::tr("[s]  čas resetu signalizace"),
                ConfigPanel::tr("čas uvedení signalizace do klidu")};
    case ConfigField::Mechanika:
        return {"CBmechanika", nullptr, 169, ConfigPanel::tr("mechanické závory, var. zvuk"),
                ConfigPanel::tr("aktivace proměnné periody zvuku")};
    case ConfigField::PolovinaDir:
        return {"CBpolovinaDIR", nullptr, 169, ConfigPanel::tr("poloaut. řízení, (zhlaví)"),
                ConfigPanel::tr("aktivace proměnné periody zvuku")};
    case ConfigField::Count:
        break;
    }
    Q_UNREACHABLE();
}

// Rows 32 pixels apart; a time's label sits 8 pixels below its field's top.
constexpr int RowPitch = 32;
constexpr int TimeTop = 8;
constexpr int TimeLabelTop = 16;
constexpr int OptionTop = 16;

} // namespace

ConfigPanel::ConfigPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConfigPanel"));

    QList<ConfigField> times;
    QList<ConfigField> options;
    for (const ConfigField &f : ConfigField::all())
        (f.kind == ConfigField::Time ? times : options).append(f);

    // Made in the order of the window's design: the labels, the first
    // option, the times, the other options; the tab order is the same.
    QList<QLabel *> labels;
    for (qsizetype row = 0; row < times.size(); ++row) {
        const Face face = faceOf(times[row].id);
        auto *label = placeFitted(new QLabel(face.caption, this), face.labelName, 64,
                                  TimeLabelTop + RowPitch * int(row), face.width, 13);
        if (!face.description.isEmpty())
            label->setAccessibleDescription(face.description);
        labels << label;
    }
    auto addOption = [this](const ConfigField &f, int row) {
        const Face face = faceOf(f.id);
        QCheckBox *box = placeFitted(new QCheckBox(face.caption, this), face.name, 248, OptionTop + RowPitch * row,
                                     face.width, 17);
        box->setAccessibleDescription(face.description);
        m_options[f.id] = box;
        m_tabOrder << box;
    };
    if (!options.isEmpty())
        addOption(options.front(), 0);
    for (qsizetype row = 0; row < times.size(); ++row) {
        const ConfigField &f = times[row];
        // Design values; start-up shows the configuration's own at once.
        SpinEdit *edit = place(new SpinEdit(f.minimum, f.maximum, this), faceOf(f.id).name, 16,
                               TimeTop + RowPitch * int(row), 41, 22);
        edit->setValue(f.designValue);
        labels[row]->setBuddy(edit);
        m_times[f.id] = edit;
        m_tabOrder << edit;
    }
    for (qsizetype row = 1; row < options.size(); ++row)
        addOption(options[row], int(row));

    for (qsizetype i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
}

QWidget *ConfigPanel::firstInTabOrder() const { return m_tabOrder.front(); }
QWidget *ConfigPanel::lastInTabOrder() const { return m_tabOrder.back(); }

int ConfigPanel::value(ConfigField::Id id) const
{
    if (const QCheckBox *box = m_options[id])
        return box->isChecked() ? 1 : 0;
    return m_times[id]->currentValue();
}

void ConfigPanel::setValue(ConfigField::Id id, int value)
{
    if (QCheckBox *box = m_options[id])
        box->setChecked(value != 0);
    else
        m_times[id]->setValue(value);
}
