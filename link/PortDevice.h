#pragma once

#include <QString>

// Where "COMn" lives on this system. On Windows the port name is the device;
// elsewhere COMn is /dev/ttyS{n-1} unless the settings file says otherwise.
namespace PortDevice {

QString PortName(int portNumber);          // "COM" + n, never a namespace prefix
QString DefaultDevice(int portNumber);     // the device COMn opens with no override

} // namespace PortDevice
