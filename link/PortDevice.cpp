#include "PortDevice.h"

namespace PortDevice {

QString PortName(int portNumber)
{
    return QStringLiteral("COM") + QString::number(portNumber);
}

QString DefaultDevice(int portNumber)
{
#ifdef Q_OS_WIN
    return PortName(portNumber);
#else
    return QStringLiteral("/dev/ttyS") + QString::number(static_cast<qint64>(portNumber) - 1);
#endif
}

} // namespace PortDevice
