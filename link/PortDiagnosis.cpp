#include "PortDiagnosis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The names lock files use for a device: its own name and its target's
// (minicom, picocom: "ttyUSB0"), and the path below /dev with '/' turned to
// '_' (Qt: "pts_3", "serial_by-id_usb-...").
QStringList lockNames(const QString &device)
{
    QStringList names;
    const auto add = [&names](const QString &name) {
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    };
    const QString target = QFileInfo(device).canonicalFilePath();
    for (const QString &path : {device, target}) {
        if (path.isEmpty())
            continue;
        add(QFileInfo(path).fileName());
        QString below = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
        add(below.replace(QLatin1Char('/'), QLatin1Char('_')));
    }
    return names;
}

// ASCII lock files hold the pid first ("      1234\n", or "1234\nqt-app\nhost\n");
// the oldest ones hold it as a 4-byte binary number.
qint64 lockPid(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(128);
    if (head.size() == 4 && !QChar::fromLatin1(head.at(0)).isPrint()) {
        qint32 pid = 0;
        std::memcpy(&pid, head.constData(), sizeof pid);
        return pid;
    }
    bool ok = false;
    const qint64 pid = head.split('\n').value(0).trimmed().toLongLong(&ok);
    return ok ? pid : 0;
}

#ifndef Q_OS_WIN
void readGroup(PortDiagnosis &d)
{
    struct stat st;
    if (::stat(QFile::encodeName(d.device).constData(), &st) != 0)
        return;
    const group *g = ::getgrgid(st.st_gid);
    d.group = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
    d.groupMayOpen = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
}

bool mayOpen(const QString &device)
{
    return ::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0;
}
#endif

} // namespace

LockHolder findLockHolder(const QString &device, const DiagnosisPlaces &places)
{
    for (const QString &dir : places.lockDirs) {
        for (const QString &name : lockNames(device)) {
            const qint64 pid = lockPid(dir + QStringLiteral("/LCK..") + name);
            if (pid <= 0)
                continue;
            const QString procEntry = places.procDir + QLatin1Char('/') + QString::number(pid);
            // A lock left behind by a program that has ended holds nothing.
            if (!QFileInfo(procEntry).isDir())
                continue;
            QFile comm(procEntry + QStringLiteral("/comm"));
            LockHolder holder;
            holder.pid = pid;
            if (comm.open(QIODevice::ReadOnly))
                holder.name = QString::fromLocal8Bit(comm.readAll().trimmed());
            return holder;
        }
    }
    return {};
}

PortDiagnosis diagnosePortFailure(const PortFailure &failure, const DiagnosisPlaces &places)
{
    PortDiagnosis d;
    d.device = failure.device;
    d.systemText = failure.systemError != 0 && !failure.systemErrorText.isEmpty() ? failure.systemErrorText
                                                                                  : failure.errorString;
    using Cause = PortDiagnosis::Cause;
    const int e = failure.systemError;
#ifdef Q_OS_WIN
    Q_UNUSED(places);
    // Windows answers "access denied" when another program has the port open.
    if (e == 2 || e == 3)            // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
        d.cause = Cause::NotPresent;
    else if (e == 5 || e == 32)      // ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION
        d.cause = Cause::Busy;
    else if (failure.error == QSerialPort::DeviceNotFoundError)
        d.cause = Cause::NotPresent;
    else if (failure.error == QSerialPort::PermissionError)
        d.cause = Cause::Busy;
    else
        d.cause = Cause::Other;
#else
    const LockHolder holder = findLockHolder(failure.device, places);
    // Qt refuses a port whose lock file names a running process before it
    // tries the device, and calls that a permission error; errno is then
    // whatever the lock file's handling left.
    if (failure.error == QSerialPort::PermissionError && holder.pid)
        d.cause = Cause::Busy;
    else if (e == ENOENT || e == ENODEV || e == ENXIO)
        d.cause = Cause::NotPresent;
    else if (e == EBUSY)
        d.cause = Cause::Busy;
    else if (e == EACCES || e == EPERM)
        d.cause = Cause::PermissionDenied;
    else if (failure.error == QSerialPort::DeviceNotFoundError)
        d.cause = Cause::NotPresent;
    else if (failure.error == QSerialPort::PermissionError)
        d.cause = mayOpen(failure.device) ? Cause::Busy : Cause::PermissionDenied;
    else
        d.cause = Cause::Other;

    if (d.cause == Cause::PermissionDenied)
        readGroup(d);
    if (d.cause == Cause::Busy) {
        d.holderPid = holder.pid;
        d.holderName = holder.name;
    }
#endif
    return d;
}
