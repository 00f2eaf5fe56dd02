#include "ConfigPanel.h"

#include "SpinEdit.h"
#include "Texts.h"
#include "WidgetPlacing.h"

#include <QCheckBox>
#include <QLabel>

#include <algorithm>

using namespace WidgetPlacing;

ConfigPanel::ConfigPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConfigPanel"));

    auto *predzvaneniLabel = placeFitted(new QLabel(tr("[s]  čas  předzvánění"), this),
                                         "Label1", 64, 16, 100, 13);
    auto *poklesCasLabel = placeFitted(new QLabel(tr("[s]  čas  poklesu závor"), this),
                                       "Label2", 64, 48, 106, 13);
    auto *resetLabel = placeFitted(new QLabel(tr("[s]  čas resetu signalizace"), this),
                                   "Label6", 64, 80, 121, 13);
    // Hints are off in this window; the texts stay for assistive technology.
    resetLabel->setAccessibleDescription(tr("čas uvedení signalizace do klidu"));

    m_mechanika = placeFitted(new QCheckBox(tr("mechanické závory, var. zvuk"), this),
                              "CBmechanika", 248, 16, 169, 17);
    m_mechanika->setAccessibleDescription(tr("aktivace proměnné periody zvuku"));

    // Design values; start-up shows the configuration's own at once.
    m_predzvaneni = place(new SpinEdit(3, 40, this), "SEpredzvaneni", 16, 8, 41, 22);
    m_predzvaneni->setValue(5);
    m_poklesCas = place(new SpinEdit(1, 20, this), "SEpoklesCas", 16, 40, 41, 22);
    m_poklesCas->setValue(3);
    m_reset = place(new SpinEdit(10, 200, this), "SEreset1", 16, 72, 41, 22);
    m_reset->setValue(40);

    m_polovinaDir = placeFitted(new QCheckBox(tr("poloaut. řízení, (zhlaví)"), this),
                                "CBpolovinaDIR", 248, 48, 169, 17);
    m_polovinaDir->setAccessibleDescription(tr("aktivace proměnné periody zvuku"));

    // Each field as wide as its widest value needs in the font in use; the
    // labels beside them move right by as much as the widest field grew.
    int grown = 0;
    for (SpinEdit *field : {m_predzvaneni, m_poklesCas, m_reset}) {
        // The style's own margins count only once it has polished the field.
        field->ensurePolished();
        field->resize(field->size().expandedTo(QSize(field->sizeHint().width(), field->height())));
        grown = std::max(grown, field->width() - 41);
    }
    for (QLabel *label : {predzvaneniLabel, poklesCasLabel, resetLabel})
        label->move(label->x() + grown, label->y());
    showRange(m_predzvaneni, "predzvaneni");
    showRange(m_poklesCas, "pokles_zavor");
    showRange(m_reset, "reset");

    predzvaneniLabel->setBuddy(m_predzvaneni);
    poklesCasLabel->setBuddy(m_poklesCas);
    resetLabel->setBuddy(m_reset);

    // Top to bottom, left to right, as the controls stand.
    setTabOrder(m_predzvaneni, m_mechanika);
    setTabOrder(m_mechanika, m_poklesCas);
    setTabOrder(m_poklesCas, m_polovinaDir);
    setTabOrder(m_polovinaDir, m_reset);
}

// The range in a tooltip, and a note when typed text was brought into it.
void ConfigPanel::showRange(SpinEdit *field, const char *key)
{
    field->setToolTip(Texts::rangeToolTip(field->minimum(), field->maximum()));
    const QString caption = Texts::configKeyCaption(QLatin1String(key));
    connect(field, &SpinEdit::clamped, this, [this, field, caption](const QString &typed, int value) {
        emit valueClamped(Texts::valueClamped(caption, typed, field->minimum(), field->maximum(), value));
    });
}

QWidget *ConfigPanel::firstInTabOrder() const { return m_predzvaneni; }
QWidget *ConfigPanel::lastInTabOrder() const { return m_reset; }

bool ConfigPanel::mechanika() const { return m_mechanika->isChecked(); }
void ConfigPanel::setMechanika(bool ticked) { m_mechanika->setChecked(ticked); }
bool ConfigPanel::polovinaDir() const { return m_polovinaDir->isChecked(); }
void ConfigPanel::setPolovinaDir(bool ticked) { m_polovinaDir->setChecked(ticked); }
int ConfigPanel::predzvaneni() const { return m_predzvaneni->currentValue(); }
void ConfigPanel::setPredzvaneni(int seconds) { m_predzvaneni->setValue(seconds); }
int ConfigPanel::poklesCas() const { return m_poklesCas->currentValue(); }
void ConfigPanel::setPoklesCas(int seconds) { m_poklesCas->setValue(seconds); }
int ConfigPanel::reset() const { return m_reset->currentValue(); }
void ConfigPanel::setReset(int seconds) { m_reset->setValue(seconds); }
