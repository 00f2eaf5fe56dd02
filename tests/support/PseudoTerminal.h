#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

// Whatever arrives on a non-blocking descriptor within the time given, up to
// the count asked for (or a little more, as it came).
inline QByteArray receiveFrom(int fd, int count, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < count && timer.elapsed() < timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0)
            continue;
        char chunk[512];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0)
            got.append(chunk, int(n));
    }
    return got;
}

// The far end of the module's line: a pseudo-terminal whose slave the program
// opens as its port. Only the master is kept, so the master reports a hang-up
// whenever nobody holds the slave.
class Pty
{
public:
    Pty()
    {
        int slave = -1;
        char name[256] = {};
        if (::openpty(&m_master, &slave, name, nullptr, nullptr) != 0) {
            m_master = -1;
            return;
        }
        ::close(slave);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_slavePath = QString::fromLocal8Bit(name);
    }
    ~Pty() { closeMaster(); }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool isValid() const { return m_master >= 0; }
    // For a notifier that answers as bytes come.
    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }

    // An unplugged adapter: the slave side loses its device.
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    bool slaveOpen() const
    {
        pollfd p{m_master, POLLIN, 0};
        ::poll(&p, 1, 0);
        return !(p.revents & POLLHUP);
    }

    bool send(const QByteArray &bytes)
    {
        return ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // What has arrived so far, without waiting.
    QByteArray readAvailable()
    {
        QByteArray out;
        char chunk[512];
        ssize_t n;
        while ((n = ::read(m_master, chunk, sizeof chunk)) > 0)
            out.append(chunk, int(n));
        return out;
    }

    // Whatever arrives within the time given, up to the count asked for.
    QByteArray receive(int count, int timeoutMs) { return receiveFrom(m_master, count, timeoutMs); }

private:
    int m_master = -1;
    QString m_slavePath;
};
