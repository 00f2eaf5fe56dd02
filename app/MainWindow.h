#pragma once

#include "ConfigImage.h"
#include "EngineView.h"
#include "PortSession.h"
#include "SoundImage.h"
#include "TransferEngine.h"
#include "WindowRecord.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <optional>

class ConfigPanel;
class EngineDriver;
class PortDialog;
class PortProvider;
class QAction;
class QShortcut;
class QLabel;
class QProgressBar;
class QPushButton;
class SoundLoader;
class SoundPreview;
class TraceRecorder;

// The main window: the configuration panel, the progress of a transfer, the
// module's version and the loaded sound's length, and the menu of commands.
// It owns the program's state: the two images, the port in use and the
// transfer engine that its EngineDriver ticks every 70 ms.
class MainWindow : public QMainWindow, private EngineView
{
    Q_OBJECT
public:
    // Builds the controls, starts the timer, reads the port number and the
    // chosen device from the settings file and opens the port, which may
    // show the port warning before the window is ever shown.
    // ports: the serial ports present, named in the start-up warning; the
    // system's unless given.
    explicit MainWindow(QWidget *parent = nullptr, std::shared_ptr<const PortProvider> ports = {});
    ~MainWindow() override;

    const TransferEngine &engine() const { return m_engine; }
    const PortSession &port() const { return m_port; }
    // The device chosen by path or from the port list; empty while COMn's own device is used.
    QString chosenDevice() const { return m_device; }
    const ConfigImage &configuration() const { return m_config; }
    const SoundImage &sound() const { return m_sound; }
    // What the running upload sends: the sound as it was at the upload's start.
    const SoundImage &uploadedSound() const { return m_uploadSound; }

    // Ends the running transfer at the next frame boundary; the box then says
    // what the module holds. Escape and "Přerušit" do it.
    void cancelTransfer();

    static constexpr int DesignLeft = 289;
    static constexpr int DesignTop = 212;
    static constexpr int DesignWidth = 475;
    static constexpr int DesignHeight = 207;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void createControls();
    void createMenu();
    void bind(QAction *action, void (MainWindow::*handler)());
    void fitOuterSize();
    void createStatusLine();
    void updateMinimumSize();
    QSize designOuterSize() const;
    void placeOnScreen();

    // A starter's call to the engine went through: the operation runs.
    void operationStarted(bool wasIdle);
    void setBusy(bool busy);
    void showPortStatus();
    void showResult(const QString &result);
    void showSoundName();

    void startUp();
    void closePortAndSaveSettings();
    void openPortAtStart(int portNumber);
    bool openPortOrWarn(int portNumber);
    QString portLabel() const;
    void noteCommandStart();
    bool startRecord(const QString &operation);
    // False when the line could not be written; boxText then tells it.
    bool endRecord(const QString &outcome, QString *boxText = nullptr);
    bool recordOutcome(TransferOutcome outcome, QString *boxText);

    void loadSound();
    void playSound();
    void saveConfigurationFile();
    void loadConfigurationFile();
    std::optional<QString> askConfigurationPath(bool saving);
    void exitProgram();
    void choosePort();
    void readConfiguration();
    void writeConfiguration();
    void uploadSound();
    void testSound();
    void showAbout();
    void queryVersion();
    void chooseTrace();
    void startTrace(const QString &path);
    void stopTrace();

    // EngineView
    void setProgress(int percent) override;
    void setProgressVisible(bool visible) override;
    void versionQueryStarted() override;
    void versionReceived(std::uint8_t version) override;
    void configurationReceived() override;
    void operationEnded(TransferOutcome outcome) override;

    ConfigImage m_config;
    SoundImage m_sound;
    SoundImage m_uploadSound;
    PortSession m_port;
    TransferEngine m_engine;

    ConfigPanel *m_configPanel = nullptr;
    QLabel *m_barLabel = nullptr;
    QLabel *m_versionLabel = nullptr;
    QLabel *m_lengthLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_progressLabel = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QShortcut *m_escape = nullptr;
    // The status line: the port, the module's version, the last result, the sound file.
    QLabel *m_portStatus = nullptr;
    QLabel *m_firmwareStatus = nullptr;
    QLabel *m_resultStatus = nullptr;
    QLabel *m_soundStatus = nullptr;
    // The commands a running operation would drop without a word.
    QList<QObject *> m_busyItems;
    QPointer<QWidget> m_focusBeforeBusy;
    std::shared_ptr<const PortProvider> m_ports;
    // The running operation, and since when; kept after its end for its box.
    TransferEngine::Operation m_operation = TransferEngine::Operation::None;
    QElapsedTimer m_operationClock;
    bool m_closing = false;
    EngineDriver *m_driver = nullptr;
    std::unique_ptr<SoundLoader> m_soundLoader;
    SoundPreview *m_preview = nullptr;
    PortDialog *m_portDialog = nullptr;
    QString m_device;
    // The adapter had been pulled out before the running command started.
    bool m_lostAtCommand = false;
    WindowRecord m_record{QString()};
    bool m_outerSizeFitted = false;
    QAction *m_fastAction = nullptr;
    bool m_fastKeyPresent = false;
    bool m_fastChanged = false;
    QAction *m_traceAction = nullptr;
    // The line trace while it is on ([Options] TraceFile=).
    std::unique_ptr<TraceRecorder> m_trace;
};
