#pragma once

#include "ConfigControls.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class SpinEdit;

// The module's configuration as the window shows it: the three times with
// their labels and the two option boxes, at their places in the main
// window's client area.
class ConfigPanel : public QWidget, public ConfigControls
{
    Q_OBJECT
public:
    explicit ConfigPanel(QWidget *parent = nullptr);

    // The first and the last control of the panel in the window's tab order.
    QWidget *firstInTabOrder() const;
    QWidget *lastInTabOrder() const;

    bool mechanika() const override;
    void setMechanika(bool ticked) override;
    bool polovinaDir() const override;
    void setPolovinaDir(bool ticked) override;
    int predzvaneni() const override;
    void setPredzvaneni(int seconds) override;
    int poklesCas() const override;
    void setPoklesCas(int seconds) override;
    int reset() const override;
    void setReset(int seconds) override;

signals:
    // A typed time beyond its field's range now reads as `note` says.
    void valueClamped(const QString &note);

private:
    void showRange(SpinEdit *field, const char *key);

    QCheckBox *m_mechanika;
    QCheckBox *m_polovinaDir;
    SpinEdit *m_predzvaneni;
    SpinEdit *m_poklesCas;
    SpinEdit *m_reset;
};
