/*
 * Turns a port number into its COM name and the device to open.
 */
#include "PortDevice.h"

namespace PortDevice {

QString portName(int portNumber)
{
    return QStringLiteral("COM") + QString::number(portNumber);
}

QString defaultDevice(int portNumber)
{
#ifdef Q_OS_WIN
    return portName(portNumber);
#else
    // Widened first, so subtracting cannot overflow int; 3 gives /dev/ttyS2.
    return QStringLiteral("/dev/ttyS") + QString::number(static_cast<qint64>(portNumber) - 1);
#endif
}

} // namespace PortDevice
