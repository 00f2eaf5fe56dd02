/*
 * Sorts a failed file operation into one kind of reason and carries the system's text along
 * unchanged. ofFile asks the file system about the path first and hands the rest to the errno
 * table in fromErrorCode.
 */
#include "SystemReason.h"

#include <QFileInfo>

#include <cerrno>

SystemReason SystemReason::fromErrorCode(int code, const QString &systemText)
{
    switch (code) {
    case ENOENT:
        return {NotFound, systemText};
    case EACCES:
    case EPERM:
        return {PermissionDenied, systemText};
    case EISDIR:
        return {IsDirectory, systemText};
    case ENOTDIR:
        return {NotDirectory, systemText};
    case EBUSY:
#ifdef ETXTBSY
    // ETXTBSY is not defined on each platform; where it is missing, EBUSY alone leads to the
    // return below.
    case ETXTBSY:
#endif
        return {Busy, systemText};
    case EROFS:
        return {ReadOnly, systemText};
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return {NoSpace, systemText};
    default:
        break;
    }
    return {Other, systemText};
}

SystemReason SystemReason::ofFile(const QString &path, int errorCode, const QString &systemText)
{
    const QFileInfo info(path);
    if (info.isDir())
        return {IsDirectory, systemText};
    SystemReason reason = fromErrorCode(errorCode, systemText);
    // Where the system sets no errno (Windows' own calls), a missing path
    // still tells its reason.
    if (reason.kind() == Other && errorCode == 0 && !info.exists())
        return {NotFound, systemText};
    return reason;
}
