#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// For the Qt programs that drive the simulator (the end-to-end tests and the
// upload benchmark): starts kv8-sim and waits for the pseudo-terminal it
// announces as "PTY <slave path>" on its first line. Returns that path, or an
// empty string with *error saying what went wrong.
inline QString startKv8Sim(QProcess &sim, const QString &program, const QStringList &arguments,
                           int timeoutMs, QString *error)
{
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(program, arguments);
    if (!sim.waitForStarted(timeoutMs)) {
        *error = QStringLiteral("kv8-sim did not start: ") + sim.errorString();
        return QString();
    }
    QElapsedTimer clock;
    clock.start();
    while (!sim.canReadLine()) {
        if (sim.state() == QProcess::NotRunning || clock.elapsed() > timeoutMs) {
            *error = QStringLiteral("kv8-sim gave no pty path");
            return QString();
        }
        sim.waitForReadyRead(100);
    }
    const QString first = QString::fromLocal8Bit(sim.readLine()).trimmed();
    if (!first.startsWith(QLatin1String("PTY /"))) {
        *error = QStringLiteral("kv8-sim said: ") + first;
        return QString();
    }
    return first.mid(4);
}
