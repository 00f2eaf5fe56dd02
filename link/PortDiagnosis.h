#pragma once

#include "SerialChannel.h"

#include <QString>
#include <QStringList>

// Why a port did not open, in terms a remedy can be given for. No user text:
// app/Texts words it.
struct PortDiagnosis
{
    enum class Cause {
        PermissionDenied,   // the user may not open the device: group is its group
        Busy,               // another program holds it: holder named when a lock file tells
        NotPresent,         // no such device: unplugged, or a wrong number
        Other,              // systemText says it
    };

    Cause cause = Cause::Other;
    QString device;
    QString group;          // PermissionDenied: the device's group, or its number when unnamed
    bool groupMayOpen = true;   // its mode lets the group read and write: joining the group helps
    qint64 holderPid = 0;   // Busy: from a lock file, 0 when none tells
    QString holderName;     // Busy: the holder's command name, when it still runs
    QString systemText;     // the system's own text for the error
};

// Where the diagnosis looks; tests point it at directories of their own.
struct DiagnosisPlaces
{
    // Qt falls back to /tmp for its own lock files where /var/lock is not writable.
    QStringList lockDirs{QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QStringLiteral("/tmp")};
    QString procDir = QStringLiteral("/proc");
};

PortDiagnosis diagnosePortFailure(const PortFailure &failure, const DiagnosisPlaces &places = {});

// The process named in a UUCP-style lock file for device (LCK..ttyUSB0, as
// serial programs and Qt write them), when that process still runs.
struct LockHolder
{
    qint64 pid = 0;
    QString name;
};
LockHolder findLockHolder(const QString &device, const DiagnosisPlaces &places = {});
