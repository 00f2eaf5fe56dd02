#pragma once

#include <QList>
#include <QString>
#include <optional>

// The serial ports present on this system, as the port dialog and the command
// line list them.
struct PortEntry {
    QString systemName;     // "ttyUSB0", "COM11"
    QString path;           // the device to open: "/dev/ttyUSB0", "COM11"
    QString stablePath;     // Linux: "/dev/serial/by-id/usb-FTDI_..." when there is one, else empty
    QString description, manufacturer, serialNumber;
    std::optional<quint16> vendorId, productId;

    // What a choice of this port stores: the name that survives replugging.
    QString storedDevice() const { return stablePath.isEmpty() ? path : stablePath; }
    bool operator==(const PortEntry &other) const;
    bool operator!=(const PortEntry &other) const { return !(*this == other); }
};

class PortProvider
{
public:
    virtual ~PortProvider() = default;
    virtual QList<PortEntry> ports() const = 0;
};

// QSerialPortInfo::availablePorts(), with each port's /dev/serial/by-id name.
class SystemPortProvider : public PortProvider
{
public:
    explicit SystemPortProvider(QString byIdDir = QStringLiteral("/dev/serial/by-id"));
    QList<PortEntry> ports() const override;

private:
    QString m_byIdDir;
};

// One line as the dialog lists it (ASCII, no Czech):
// "ttyUSB0 - FT232R USB UART - FTDI - SN A10K3Q2D - USB 0403:6001".
QString describePort(const PortEntry &entry);

// The link in byIdDir that leads to device, as byIdDir + "/" + its name, or
// "" when none does.
QString stablePathFor(const QString &device, const QString &byIdDir);

// Whether entry is the port that device names: the same path, its stable
// name, or a link that leads to the same device.
bool entryMatches(const PortEntry &entry, const QString &device);

// Where a device sits, as far as the system tells: its adapter's serial
// number and its names under /dev/serial, which stay with the adapter
// (by-id) or with the USB socket it is plugged into (by-path). Empty where
// the system gives none, as for a pseudo-terminal.
struct PortIdentity
{
    QString serialNumber;
    QString byId;
    QString byPath;
};
PortIdentity identifyPort(const QString &device, const QList<PortEntry> &present,
                          const QString &byPathDir = QStringLiteral("/dev/serial/by-path"));

// n for a Windows port name "COMn" or "\\.\COMn" (any case), n above 0;
// nothing for any other name.
std::optional<int> comPortNumber(const QString &name);

// What makes a device name unusable before any open is tried.
enum class DeviceNameProblem {
    None,
    Empty,
    TooLong,        // longer than MaxDeviceNameLength
    Malformed,      // control characters, or (not on Windows) not an absolute path
    Directory,
    NotDevice,      // a regular file, a pipe or a socket: no character device
};
constexpr int MaxDeviceNameLength = 1024;

// Names that do not exist pass: an unplugged adapter is still a good choice,
// and the open then says why it fails.
DeviceNameProblem checkDeviceName(const QString &device);
