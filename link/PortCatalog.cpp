/*
 * Lists the serial ports and relates the different names one device can have. The provider turns
 * Qt's port list into entries, adding the stable link name found by stablePathFor().
 * entryMatches() then recognises a device under its names, and identifyPort() uses it to pick the
 * entry whose serial number and link it reports. Links are compared by the file they finally lead
 * to, not by their text. The name checks at the end need no port list and open nothing.
 */
#include "PortCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QStringList>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

bool PortEntry::operator==(const PortEntry &other) const
{
    return systemName == other.systemName && path == other.path && stablePath == other.stablePath
        && description == other.description && manufacturer == other.manufacturer
        && serialNumber == other.serialNumber && vendorId == other.vendorId && productId == other.productId;
}

SystemPortProvider::SystemPortProvider(QString byIdDir) : m_byIdDir(std::move(byIdDir)) {}

QList<PortEntry> SystemPortProvider::ports() const
{
    QList<PortEntry> entries;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        PortEntry entry;
        entry.systemName = info.portName();
        entry.path = info.systemLocation();
        entry.description = info.description();
        entry.manufacturer = info.manufacturer();
        entry.serialNumber = info.serialNumber();
        // An identifier the system does not give stays unset, which keeps it apart from a real
        // value of 0.
        if (info.hasVendorIdentifier())
            entry.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            entry.productId = info.productIdentifier();
#ifndef Q_OS_WIN
        entry.stablePath = stablePathFor(entry.path, m_byIdDir);
#endif
        entries.append(entry);
    }
    return entries;
}

QString describePort(const PortEntry &entry)
{
    QStringList parts{entry.systemName.isEmpty() ? entry.path : entry.systemName};
    if (!entry.description.isEmpty())
        parts << entry.description;
    // Many drivers give the manufacturer as the description as well.
    if (!entry.manufacturer.isEmpty() && entry.manufacturer != entry.description)
        parts << entry.manufacturer;
    if (!entry.serialNumber.isEmpty())
        parts << QStringLiteral("SN ") + entry.serialNumber;
    // Shown only when both numbers are known, each as four hex digits with leading zeros: 0x403
    // becomes 0403.
    if (entry.vendorId && entry.productId) {
        parts << QStringLiteral("USB %1:%2")
                     .arg(*entry.vendorId, 4, 16, QLatin1Char('0'))
                     .arg(*entry.productId, 4, 16, QLatin1Char('0'));
    }
    return parts.join(QStringLiteral(" - "));
}

QString stablePathFor(const QString &device, const QString &byIdDir)
{
    // canonicalFilePath() is empty for a path that does not exist, so an unplugged device has no
    // stable name. Going on with an empty target would let a dangling link match it.
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return QString();
    const QDir dir(byIdDir);
    // Sorted, so that a device with two names (a few adapters have one per
    // interface) always gets the same one.
    const QFileInfoList links = dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links) {
        // The link's own path is returned, not what it resolves to, since the resolved name may
        // change on replugging.
        if (link.isSymLink() && link.canonicalFilePath() == target)
            return dir.absolutePath() + QLatin1Char('/') + link.fileName();
    }
    return QString();
}

bool entryMatches(const PortEntry &entry, const QString &device)
{
    // An entry without a stable name has an empty stablePath, which an empty device would equal
    // below.
    if (device.isEmpty())
        return false;
    if (device == entry.path || device == entry.stablePath || device == entry.systemName)
        return true;
#ifdef Q_OS_WIN
    return device.compare(entry.systemName, Qt::CaseInsensitive) == 0;
#else
    // Resolving both sides lets a by-id or by-path link match an entry listed under its plain
    // device path.
    const QString target = QFileInfo(device).canonicalFilePath();
    // Two missing devices both resolve to an empty path and must not count as the same one.
    return !target.isEmpty() && target == QFileInfo(entry.path).canonicalFilePath();
#endif
}

// The first matching entry gives the serial number and by-id name. The by-path name is looked up
// from the device itself, so it can be found even when no entry in present matches.
PortIdentity identifyPort(const QString &device, const QList<PortEntry> &present, const QString &byPathDir)
{
    PortIdentity identity;
    for (const PortEntry &entry : present) {
        if (!entryMatches(entry, device))
            continue;
        identity.serialNumber = entry.serialNumber;
        identity.byId = entry.stablePath;
        break;
    }
#ifndef Q_OS_WIN
    identity.byPath = stablePathFor(device, byPathDir);
#else
    Q_UNUSED(byPathDir)
#endif
    return identity;
}

std::optional<int> comPortNumber(const QString &name)
{
    static const QRegularExpression com(QStringLiteral(R"(^(?:\\\\\.\\)?COM([0-9]{1,6})$)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(name.trimmed());
    // No match and COM0 both give 0, which the next line turns into nothing; "com007" gives 7.
    const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
    return number > 0 ? std::optional<int>(number) : std::nullopt;
}

// The text is checked before the file system is asked, and the first problem found is the one
// reported.
DeviceNameProblem checkDeviceName(const QString &device)
{
    if (device.trimmed().isEmpty())
        return DeviceNameProblem::Empty;
    if (device.size() > MaxDeviceNameLength)
        return DeviceNameProblem::TooLong;
    for (const QChar c : device) {
        if (c.category() == QChar::Other_Control)
            return DeviceNameProblem::Malformed;
    }
#ifdef Q_OS_WIN
    return DeviceNameProblem::None;
#else
    if (!device.startsWith(QLatin1Char('/')))
        return DeviceNameProblem::Malformed;
    struct stat st;
    // stat() follows links, so a by-id name is judged by the device behind it. Any failure passes,
    // not only a missing file, and is left for the open to report.
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return DeviceNameProblem::None;
    if (S_ISDIR(st.st_mode))
        return DeviceNameProblem::Directory;
    if (!S_ISCHR(st.st_mode))
        return DeviceNameProblem::NotDevice;
    return DeviceNameProblem::None;
#endif
}
