#include "OperationLog.h"

#include "OperationRecord.h"

#include <QFile>

#include <cerrno>

namespace {

constexpr QIODevice::OpenMode AppendMode = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;

SystemReason failure(const QFile &file, int errorCode)
{
    return SystemReason::ofFile(file.fileName(), errorCode, file.errorString());
}

} // namespace

SystemReason OperationLog::check() const
{
    QFile file(m_path);
    errno = 0;
    if (!file.open(AppendMode))
        return failure(file, errno);
    return SystemReason();
}

SystemReason OperationLog::append(const OperationRecord &record) const
{
    const QByteArray line = record.toJsonLine() + '\n';
    QFile file(m_path);
    errno = 0;
    if (!file.open(AppendMode))
        return failure(file, errno);
    // One write of the whole line: appends from other programs do not
    // interleave with it.
    const qint64 start = file.size();
    const qint64 written = file.write(line);
    if (written == line.size())
        return SystemReason();
    SystemReason reason = failure(file, errno);
    // A full disk can take part of the line; that part is taken back. (A
    // whole line from another program meanwhile would be longer than it.)
    const qint64 grown = file.size() - start;
    if (grown > 0 && grown < line.size())
        file.resize(start);
    return reason;
}
