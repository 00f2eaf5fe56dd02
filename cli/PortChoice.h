#pragma once

#include <QString>

// The port a command talks over: --port as given, or the one the window
// would open.
struct PortChoice
{
    QString name;     // "COM3", or empty for a device given by path
    QString device;

    // "COM3" (whose device [Ports] may name) or a device path; without one,
    // the device chosen by path in the port dialog, else COMserial's number,
    // else COM1.
    static PortChoice choose(const QString &given);
    // "COM3 (/dev/ttyUSB0)", or the device alone.
    QString caption() const;
    // As the record and --json name it: the COM name, else the device.
    QString shownName() const { return name.isEmpty() ? device : name; }
};
