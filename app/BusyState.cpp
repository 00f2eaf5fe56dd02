/*
 * Switches a registered set of widgets and actions off and on together, handing the keyboard focus
 * to the cancel button and back.
 */
#include "BusyState.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QShortcut>

BusyState::BusyState(QPushButton *cancel, QShortcut *escape, QObject *parent)
    : QObject(parent), m_cancel(cancel), m_escape(escape)
{
}

void BusyState::add(QObject *item)
{
    m_items.append(item);
}

void BusyState::set(bool busy)
{
    m_busy = busy;
    // Read before the loop, because a widget loses the focus when it is disabled.
    QWidget *focus = QApplication::focusWidget();
    if (busy) {
        m_cancel->show();
        m_focusBefore = m_items.contains(focus) ? focus : nullptr;
    }
    for (QObject *item : std::as_const(m_items)) {
        if (auto *widget = qobject_cast<QWidget *>(item))
            widget->setEnabled(!busy);
        else if (auto *action = qobject_cast<QAction *>(item))
            action->setEnabled(!busy);
    }
    if (busy && m_focusBefore)
        m_cancel->setFocus();
    m_escape->setEnabled(busy);
    if (busy)
        return;
    // Asked before hide(), which takes the focus away. Focus the user has moved elsewhere stays
    // there.
    const bool cancelHadFocus = m_cancel->hasFocus();
    m_cancel->hide();
    if (m_focusBefore && cancelHadFocus)
        m_focusBefore->setFocus();
    m_focusBefore = nullptr;
}
