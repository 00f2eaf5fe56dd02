#pragma once

#include "TransferOperation.h"

#include <QString>

#include <functional>

class EngineDriver;
class WindowLog;
class WindowPort;
struct OperationRecord;

// The window's one operation on the module, started as every command starts
// one: on an idle engine only, the adapter's state noted, the record's line
// begun (or the operation refused when it cannot be written), then the
// engine's starter through the driver. What ran is kept after its end, for
// its box.
class WindowOperation
{
public:
    WindowOperation(WindowPort &port, WindowLog &log, EngineDriver &driver)
        : m_port(port), m_log(log), m_driver(driver)
    {
    }

    // False when the starter was not called: the engine is busy, or the
    // record's line could not be begun. `fill` adds the command's own
    // fields to that line. The engine may still be idle after the starter
    // (the sound test awaits nothing).
    bool start(const QString &recordName, const std::function<void()> &starter,
               const std::function<void(OperationRecord &)> &fill = {});
    // The operation the last start began; None when it awaited nothing.
    TransferOperation kind() const { return m_kind; }

private:
    WindowPort &m_port;
    WindowLog &m_log;
    EngineDriver &m_driver;
    TransferOperation m_kind = TransferOperation::None;
};
