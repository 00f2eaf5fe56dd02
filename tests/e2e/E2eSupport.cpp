/*
 * Supports the end-to-end tests by preparing the environment, starting the main window, saving
 * screenshots, generating WAV data and probing the serial receive buffer. PrepareEnvironment must
 * run first, because Qt chooses the platform when the application object is created. TickProbe
 * takes an existing window and updates its counts from the event loop.
 */
#include "E2eSupport.h"

#include "MainWindow.h"
#include "SerialChannel.h"

#include <QDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace e2e {

void PrepareEnvironment(int minimumFunctionTimeoutMs)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // An unset variable reads as 0 and is raised to the minimum; a longer timeout that is already
    // set stays.
    if (qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT") < minimumFunctionTimeoutMs)
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(minimumFunctionTimeoutMs));
}

void SaveShot(QWidget &window, const QString &name)
{
    const QString dir = qEnvironmentVariable("NAVELO_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(300);
    window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

namespace {

void putLe(QByteArray &b, quint32 v, int n)
{
    // Lowest byte first, as WAV fields require: 22050 is 0x5622, so four bytes give 22 56 00 00.
    for (int i = 0; i < n; ++i)
        b += char(v >> (8 * i));
}

} // namespace

QByteArray WavFile(const QByteArray &samples)
{
    QByteArray w("RIFF");
    // The size field leaves out the first 8 of the 44 header bytes, hence 36.
    putLe(w, quint32(36 + samples.size()), 4);
    w += "WAVEfmt ";
    putLe(w, 16, 4);
    putLe(w, 1, 2);
    putLe(w, 1, 2);
    putLe(w, 22050, 4);
    putLe(w, 22050, 4);
    putLe(w, 1, 2);
    putLe(w, 8, 2);
    w += "data";
    putLe(w, quint32(samples.size()), 4);
    return w + samples;
}

QByteArray Noise(int n, quint32 seed)
{
    QByteArray out;
    quint32 x = seed;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // The low bits of this generator repeat quickly, so the byte comes from bits 16 to 23.
        out += char(x >> 16);
    }
    return out;
}

TickProbe::TickProbe(MainWindow &window)
{
    const SerialChannel *channel = &window.port().channel();
    // Connected after the window's own tick, so the sample is posted behind
    // the tick's step and sees the receive buffer as the step left it.
    connect(child<QTimer>(window, "Timer1"), &QTimer::timeout, this, [this, channel] {
        QMetaObject::invokeMethod(
            this,
            [this, channel] {
                ++ticks;
                largestRxBuffer = std::max(largestRxBuffer, int(channel->received().size()));
            },
            Qt::QueuedConnection);
    });
}

std::unique_ptr<MainWindow> StartProgram()
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    return window;
}

} // namespace e2e
