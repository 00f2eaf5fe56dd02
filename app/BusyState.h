#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QPushButton;
class QShortcut;
class QWidget;

// While an operation runs, the commands it would drop are off, and the way
// to stop it ("Přerušit", Escape) is on; the focus on a command that goes
// off moves to "Přerušit", and back at the end.
class BusyState : public QObject
{
    Q_OBJECT
public:
    BusyState(QPushButton *cancel, QShortcut *escape, QObject *parent = nullptr);

    // A widget or an action that is off while busy.
    void add(QObject *item);
    void set(bool busy);
    bool isBusy() const { return m_busy; }

private:
    QPushButton *m_cancel;
    QShortcut *m_escape;
    QList<QObject *> m_items;
    QPointer<QWidget> m_focusBefore;
    bool m_busy = false;
};
