#pragma once

// The whole program against a simulated module: the real main window on the
// offscreen platform, the real serial channel on a pseudo-terminal, and
// kv8-sim as a separate process on the other end of it.

#include "Child.h"
#include "Kv8Sim.h"
#include "ModalWatcher.h"
#include "ModuleFrames.h"
#include "SettingsDir.h"
#include "WaitFor.h"

#include <QApplication>
#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

#include "MainWindow.h"

namespace e2e {

// Sets the platform and the test watchdog before QApplication exists.
void PrepareEnvironment(int minimumFunctionTimeoutMs);

// Counts Timer1's ticks and samples the receive buffer after each one.
class TickProbe : public QObject
{
public:
    explicit TickProbe(MainWindow &window);
    int ticks = 0;
    int largestRxBuffer = 0;
};

// The program as main.cpp starts it.
std::unique_ptr<MainWindow> StartProgram();

// With NAVELO_SHOT_DIR set (screenshots under Xvfb), the window as drawn,
// saved there as `name`.png; nothing otherwise.
void SaveShot(QWidget &window, const QString &name);

// 22050 Hz 8-bit mono with the usual 44-byte header; the "t" of "data" is
// the file's 39th byte.
QByteArray WavFile(const QByteArray &samples);
// n bytes of a fixed pseudo-random sequence, different for each seed.
QByteArray Noise(int n, quint32 seed = 12345);

// The program, its settings and a watcher for its modal windows, against one
// simulator. Members end in reverse order: the program before the simulator.
struct WindowRig
{
    explicit WindowRig(const QStringList &simOptions) : sim(simOptions) {}

    QString start()
    {
        const QString error = sim.start();
        if (!error.isEmpty())
            return error;
        settings = std::make_unique<SettingsDir>(options, QMap<int, QString>{{1, sim.ptyPath()}});
        program = StartProgram();
        form = program.get();
        return QString();
    }
    const TransferEngine &engine() const { return form->engine(); }
    bool boxesAnswered(int n) const
    {
        return watcher.boxes.size() >= n && !QApplication::activeModalWidget();
    }

    Kv8Sim sim;
    QByteArray options;    // the settings file's lines before [Ports]
    std::unique_ptr<SettingsDir> settings;
    ModalWatcher watcher;
    std::unique_ptr<MainWindow> program;
    MainWindow *form = nullptr;
};

#define START_WINDOW_RIG(rig)                                                                   \
    do {                                                                                 \
        const QString error_ = (rig).start();                                            \
        QVERIFY2(error_.isEmpty(), qPrintable(error_));                                  \
        QCOMPARE((rig).watcher.boxes.size(), 0);                                         \
        QVERIFY((rig).program->port().isOpen());                                         \
    } while (false)


} // namespace e2e
