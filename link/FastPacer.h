#pragma once

#include <QObject>
#include <QTimer>

class SerialChannel;
class TransferEngine;

// Runs a fast-paced engine between ticks: it looks at the line as soon as
// bytes come in and again when a try's time is up. The looks are posted, so
// that a box an operation ends with never opens inside the port's own signal.
class FastPacer : public QObject
{
    Q_OBJECT
public:
    FastPacer(SerialChannel &channel, TransferEngine &engine, QObject *parent = nullptr);

    // After every tick: a frame the tick sent starts its try's clock.
    void rearm();

signals:
    // The engine is about to look at the line between ticks: a stop asked
    // for is taken now, before the look could send a frame.
    void aboutToLook();
    // The engine has looked at the line between ticks.
    void looked();

private:
    void look();

    TransferEngine &m_engine;
    QTimer m_deadline;
    bool m_lookPosted = false;
};
