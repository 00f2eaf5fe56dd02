#pragma once

// A case run in a child process, for what would harm the test program
// itself: a file size limit, giving up root's rights, an open that blocks.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The user a case runs as where the tests run as root.
constexpr uid_t Nobody = 65534;

// The lines the case wrote back, or why the child died.
struct ChildResult
{
    QList<QByteArray> lines;
    QString died;
};

// Runs the case in a child process: as nobody where we are root (root writes
// into read-only folders), under the file size limit (0: none), and with an
// alarm, so that an open that blocks fails the case rather than hanging the
// suite and a SIGXFSZ kills only the child. What the case returns comes back
// through a pipe, split into lines; a first line "skip ..." says why the
// case could not run.
inline ChildResult runInChild(const std::function<QByteArray()> &runCase, rlim_t sizeLimit, bool needsUnprivileged)
{
    ChildResult result;
    int fds[2];
    if (::pipe(fds) != 0) {
        result.died = QStringLiteral("pipe failed");
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        result.died = QStringLiteral("fork failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        QByteArray out;
        ::alarm(20);
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            && needsUnprivileged) {
            out = QByteArray("skip cannot become nobody (uid 65534) to give up root's rights: ") + std::strerror(errno) + '\n';
        } else {
            if (sizeLimit != 0) {
                struct rlimit limit;
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = sizeLimit;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            out = runCase();
        }
        qint64 done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.constData() + done, static_cast<size_t>(out.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray all;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        all.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        result.died = QStringLiteral("the case died of signal %1 (%2)").arg(WTERMSIG(status)).arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        result.died = QStringLiteral("the case exited with status %1").arg(WEXITSTATUS(status));
    result.lines = all.split('\n');
    return result;
}
