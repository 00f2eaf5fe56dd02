#pragma once

#include "ConfigImage.h"
#include "EngineView.h"
#include "PortSession.h"
#include "SoundImage.h"
#include "TransferEngine.h"
#include "WindowRecord.h"

#include <QMainWindow>
#include <memory>
#include <optional>

class ConfigPanel;
class FastPacer;
class PortDialog;
class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class SoundLoader;
class SoundPreview;
class TraceRecorder;

// The main window: the configuration panel, the progress of a transfer, the
// module's version and the loaded sound's length, and the menu of commands.
// It owns the program's state: the two images, the port in use and the
// transfer engine that its 70 ms timer drives.
class MainWindow : public QMainWindow, private EngineView
{
    Q_OBJECT
public:
    // Builds the controls, starts the timer, reads the port number and the
    // chosen device from the settings file and opens the port, which may
    // show the port warning before the window is ever shown.
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    const TransferEngine &engine() const { return m_engine; }
    const PortSession &port() const { return m_port; }
    // The device chosen by path or from the port list; empty while COMn's own device is used.
    QString chosenDevice() const { return m_device; }
    const ConfigImage &configuration() const { return m_config; }
    const SoundImage &sound() const { return m_sound; }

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

    void startUp();
    void closePortAndSaveSettings();
    bool openPortOrWarn(int portNumber);
    QString portLabel() const;
    void noteCommandStart();
    bool startRecord(const QString &operation);
    // False when the line could not be written; boxText then tells it.
    bool endRecord(const QString &outcome, QString *boxText = nullptr);
    bool recordOutcome(TransferOutcome outcome, QString *boxText);
    void tick();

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
    PortSession m_port;
    TransferEngine m_engine;

    ConfigPanel *m_configPanel = nullptr;
    QLabel *m_barLabel = nullptr;
    QLabel *m_versionLabel = nullptr;
    QLabel *m_lengthLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QTimer *m_timer = nullptr;
    std::unique_ptr<SoundLoader> m_soundLoader;
    SoundPreview *m_preview = nullptr;
    PortDialog *m_portDialog = nullptr;
    QString m_device;
    // The adapter had been pulled out before the running command started.
    bool m_lostAtCommand = false;
    WindowRecord m_record{QString()};
    bool m_outerSizeFitted = false;
    QAction *m_fastAction = nullptr;
    FastPacer *m_fastPacer = nullptr;
    bool m_fastKeyPresent = false;
    bool m_fastChanged = false;
    QAction *m_traceAction = nullptr;
    // The line trace while it is on ([Options] TraceFile=).
    std::unique_ptr<TraceRecorder> m_trace;
};
