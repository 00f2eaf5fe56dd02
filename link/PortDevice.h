#pragma once

#include <QString>

// Where "COMn" lives on this system. On Windows the port name is the device;
// elsewhere COMn is /dev/ttyS{n-1} unless the settings file says otherwise.
namespace PortDevice {

QString portName(int portNumber);          // "COM" + n, never a namespace prefix
QString defaultDevice(int portNumber);     // the device COMn opens with no override

} // namespace PortDevice
