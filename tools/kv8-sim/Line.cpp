#include "Line.h"

#include "Fail.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kv8sim {

namespace {

void makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        fail(std::string("tcgetattr: ") + std::strerror(errno));
    cfmakeraw(&t);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        fail(std::string("tcsetattr: ") + std::strerror(errno));
}

} // namespace

int openDevice(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open " + path + ": " + std::strerror(errno));
    makeRaw(fd);
    tcflush(fd, TCIOFLUSH);
    return fd;
}

Pty openPty()
{
    Pty pty;
    pty.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0)
        fail(std::string("cannot create a pseudo-terminal: ") + std::strerror(errno));
    fcntl(pty.master, F_SETFD, FD_CLOEXEC);
    fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    const char *name = ptsname(pty.master);
    if (!name)
        fail("ptsname failed");
    pty.slavePath = name;
    // Holding the slave open keeps the master from seeing a hangup
    // whenever no client has it open (before the first one, between
    // reopens). Making it raw here means bytes are neither echoed nor
    // translated even before the client applies its own settings.
    pty.slaveHold = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.slaveHold < 0)
        fail(std::string("cannot open ") + name + ": " + std::strerror(errno));
    makeRaw(pty.slaveHold);
    return pty;
}

} // namespace kv8sim
