#pragma once

#include "ConfigControls.h"

#include <QWidget>

#include <array>

class QCheckBox;
class SpinEdit;

// The module's configuration as the window shows it: each ConfigField's
// control at its place in the main window's client area, the times with
// their labels in the left column, the options in the right one.
class ConfigPanel : public QWidget, public ConfigControls
{
    Q_OBJECT
public:
    explicit ConfigPanel(QWidget *parent = nullptr);

    // The first and the last control of the panel in the window's tab order.
    QWidget *firstInTabOrder() const;
    QWidget *lastInTabOrder() const;
    // How much further down than the window's design (three rows) the
    // panel's rows reach; the window's controls below them move down by as
    // much.
    int extraHeight() const;

    int value(ConfigField::Id id) const override;
    void setValue(ConfigField::Id id, int value) override;
    // A job's template is shown: its values cannot be changed by accident.
    void setLocked(bool locked);

signals:
    // A typed time beyond its field's range now reads as `note` says.
    void valueClamped(const QString &note);
    // The user changed a value (a value set through setValue is no change).
    void edited();

private:
    void showRange(SpinEdit *edit, const ConfigField &field);

    // A field's control: a time's SpinEdit or an option's box.
    std::array<SpinEdit *, ConfigField::Count> m_times{};
    std::array<QCheckBox *, ConfigField::Count> m_options{};
    QList<QWidget *> m_tabOrder;
    int m_rows = 0;
    bool m_setting = false;
};
