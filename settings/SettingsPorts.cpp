/*
 * Resolves COM numbers and the directly chosen device from the stored settings; portDevice hands
 * out the raw entry, while deviceForPort and chosenDevice put it through checkDeviceName first.
 */
#include "SettingsFile.h"

#include "PortCatalog.h"
#include "PortDevice.h"

// Which device a COM number means, and the device chosen in its place.

QString SettingsFile::portDevice(int portNumber) const
{
    return readString(QStringLiteral("Ports"), PortDevice::portName(portNumber));
}

QString SettingsFile::deviceForPort(int portNumber) const
{
#ifdef Q_OS_WIN
    return PortDevice::defaultDevice(portNumber);
#else
    QString device = portDevice(portNumber);
    // An unusable entry counts like a missing one, so the caller gets the default.
    if (device.isEmpty() || checkDeviceName(device) != DeviceNameProblem::None)
        return PortDevice::defaultDevice(portNumber);
    return device;
#endif
}

int SettingsFile::startPortNumber() const
{
    const int stored = readPortNumber();
    return stored != 0 ? stored : 1;
}

QString SettingsFile::chosenDevice() const
{
    const QString device = readString(QStringLiteral("Options"), QStringLiteral("COMdevice"));
    return checkDeviceName(device) == DeviceNameProblem::None ? device : QString();
}

void SettingsFile::writeChosenDevice(const QString &device) const
{
    // Looks at the raw text, not at chosenDevice(), so that a stored but unusable name is still
    // emptied.
    if (device.isEmpty() && readString(QStringLiteral("Options"), QStringLiteral("COMdevice")).isEmpty())
        return;
    writeString(QStringLiteral("Options"), QStringLiteral("COMdevice"), device);
}
