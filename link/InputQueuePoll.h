#pragma once

#include <QByteArray>
#include <QSerialPort>

// Wine (8.0) never completes the overlapped WaitCommEvent that QSerialPort
// waits on before it reads, so a port under Wine receives nothing. With
// NAVELO_WINE_SERIAL_POLL=1 in the environment SerialChannel instead takes
// what the driver's input queue holds, itself. Without it, and everywhere
// but Windows, the port is read as Qt reads it.
namespace InputQueuePoll {

// NAVELO_WINE_SERIAL_POLL=1 is set, on Windows.
bool wanted();

// Every byte the input queue of the open `port` holds now, without waiting;
// empty when there is none or the read failed.
QByteArray takeQueued(QSerialPort &port);

} // namespace InputQueuePoll
