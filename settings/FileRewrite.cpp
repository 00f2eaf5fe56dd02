#include "FileRewrite.h"

#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFileInfo>
#endif

#include <algorithm>

namespace FileRewrite {

namespace {

// Files are copied this much at a time.
constexpr qint64 CopyChunk = 64 * 1024;

#ifdef Q_OS_UNIX
// Under a file size limit a write past it raises SIGXFSZ, which by default
// kills the program without a word. Ignored, the write fails with EFBIG and
// is reported like a full disk.
void ignoreFileSizeSignal()
{
    struct sigaction current;
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO)
        && current.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
}
#endif

bool copyBytes(QIODevice &from, QIODevice &to, qint64 count)
{
    QByteArray buffer(static_cast<qsizetype>(qMin(count, CopyChunk)), Qt::Uninitialized);
    while (count > 0) {
        const qint64 got = from.read(buffer.data(), qMin<qint64>(count, buffer.size()));
        if (got <= 0 || to.write(buffer.constData(), got) != got)
            return false;
        count -= got;
    }
    return true;
}

bool readAt(QFileDevice &file, qint64 offset, char *data, qint64 count)
{
    if (!file.seek(offset))
        return false;
    while (count > 0) {
        const qint64 got = file.read(data, count);
        if (got <= 0)
            return false;
        data += got;
        count -= got;
    }
    return true;
}

bool writeAt(QFileDevice &file, qint64 offset, const char *data, qint64 count)
{
    return file.seek(offset) && file.write(data, count) == count;
}

// The file becomes its bytes [0, at), then insert, then its bytes from
// at + removed on: the same bytes the atomic replace writes, for a file in a
// folder we may not create files in. Growth is claimed first, so that a full
// disk or a size limit fails before any old byte changes; the rest then only
// overwrites room the file already has.
bool rewriteInPlace(QFileDevice &file, qint64 oldSize, qint64 at, qint64 removed, const QByteArray &insert)
{
    const qint64 inserted = insert.size();
    const qint64 shift = inserted - removed;
    const qint64 newSize = oldSize + shift;

    // The new content's bytes [from, to), from >= at, read before they are overwritten.
    auto newBytes = [&](qint64 from, qint64 to, QByteArray &out) {
        out.resize(static_cast<qsizetype>(to - from));
        qint64 i = from;
        char *data = out.data();
        if (i < at + inserted) {
            const qint64 n = qMin(to, at + inserted) - i;
            std::copy_n(insert.constData() + (i - at), n, data);
            data += n;
            i += n;
        }
        return i >= to || readAt(file, i - shift, data, to - i);
    };

    QByteArray chunk;
    if (newSize > oldSize) {
        if (!newBytes(oldSize, newSize, chunk) || !writeAt(file, oldSize, chunk.constData(), chunk.size())) {
            file.resize(oldSize);
            return false;
        }
        // Moving the tail up goes from the end down, so that no byte is
        // overwritten before it has been moved.
        for (qint64 to = oldSize; to > at; to -= CopyChunk) {
            const qint64 from = qMax(at, to - CopyChunk);
            if (!newBytes(from, to, chunk) || !writeAt(file, from, chunk.constData(), chunk.size()))
                return false;
        }
    } else {
        for (qint64 from = at; from < newSize; from += CopyChunk) {
            const qint64 to = qMin(newSize, from + CopyChunk);
            if (!newBytes(from, to, chunk) || !writeAt(file, from, chunk.constData(), chunk.size()))
                return false;
        }
        if (newSize < oldSize && !file.resize(newSize))
            return false;
    }
#ifdef Q_OS_UNIX
    // A network file system may report a failed write only here.
    if (::fsync(file.handle()) != 0)
        return false;
#endif
    return true;
}

} // namespace

// fstat after the open covers the file being swapped in between.
Presence openRegular(QFile &file, const QString &path, QIODevice::OpenMode mode)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat status;
    if (::stat(native.constData(), &status) != 0)
        return errno == ENOENT ? Presence::Missing : Presence::Unusable;
    if (!S_ISREG(status.st_mode))
        return Presence::Unusable;
    const int access = mode.testFlag(QIODevice::WriteOnly) ? O_RDWR : O_RDONLY;
    const int fd = ::open(native.constData(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Presence::Missing : Presence::Unusable;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0
        || !file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Presence::Unusable;
    }
    return Presence::Opened;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return Presence::Missing;
    if (!info.isFile())
        return Presence::Unusable;
    file.setFileName(path);
    return file.open(mode) ? Presence::Opened : Presence::Unusable;
#endif
}

bool replace(const QString &path, QFile *source, qint64 size, qint64 at, qint64 removed, const QByteArray &insert)
{
#ifdef Q_OS_UNIX
    ignoreFileSizeSignal();
#endif
    // Unbuffered, so that a short write (disk full, size limit) shows in the
    // count write() returns: a buffered QSaveFile loses it and commits a
    // truncated file.
    QSaveFile target(path);
    if (target.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (source && (!source->seek(0) || !copyBytes(*source, target, at)))
            return false;
        if (target.write(insert) != insert.size())
            return false;
        if (source && (!source->seek(at + removed) || !copyBytes(*source, target, size - at - removed)))
            return false;
        // Windows cannot replace a file that is still open.
        if (source)
            source->close();
        return target.commit();
    }

    // No new file can go next to the old one (a read-only folder), but the
    // old one may still be writable itself.
    if (!source)
        return false;
    QFile inPlace;
    return openRegular(inPlace, path, QIODevice::ReadWrite | QIODevice::Unbuffered) == Presence::Opened
        && inPlace.size() == size && rewriteInPlace(inPlace, size, at, removed, insert);
}

} // namespace FileRewrite
