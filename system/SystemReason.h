#pragma once

#include <QString>

// Why the system refused to open, read or write a file: a kind for the
// common cases, which the texts say in the user's language, and the
// system's own words, shown for the rest.
class SystemReason
{
public:
    enum Kind {
        None,
        NotFound,          // no such file, or a folder on the way is missing
        PermissionDenied,
        IsDirectory,       // a folder where a file was wanted
        NotDirectory,      // a file where the path needs a folder
        Busy,              // in use by another program
        ReadOnly,          // a read-only file system
        NoSpace,           // the disk or the quota is full
        Other,             // only the system's words tell
    };

    SystemReason() = default;
    SystemReason(Kind kind, QString systemText) : m_kind(kind), m_systemText(std::move(systemText)) {}

    // From an errno value; 0 or a value without a kind of its own gives Other.
    static SystemReason fromErrorCode(int code, const QString &systemText);
    // After an operation on `path` failed: errorCode is errno taken right
    // after the failing call (0 where the system sets none). A folder is told
    // apart first, since Qt refuses to open one without a system error.
    static SystemReason ofFile(const QString &path, int errorCode, const QString &systemText);

    Kind kind() const { return m_kind; }
    QString systemText() const { return m_systemText; }
    bool isNone() const { return m_kind == None; }

private:
    Kind m_kind = None;
    QString m_systemText;
};
