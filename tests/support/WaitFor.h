#pragma once

#include <QElapsedTimer>
#include <QTest>

#include <functional>

// Waits, with events running, until the condition holds; false at the deadline.
inline bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}
