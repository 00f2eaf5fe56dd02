#pragma once

#include "ConfigImage.h"
#include "SoundImage.h"
#include "TransferEngine.h"
#include "FastTransferSetting.h"
#include "JobTemplate.h"
#include "ProgressPace.h"
#include "ValuesOrigin.h"
#include "WindowLog.h"
#include "WindowOperation.h"
#include "WindowPort.h"
#include "WindowView.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <optional>

class BenchWindow;
class BusyState;
class ClientArea;
class ConfigFiles;
class EngineDriver;
class PortDialog;
class PortProvider;
class PortWatch;
class QAction;
class QShortcut;
class SoundLoader;
class SoundPreview;
class StatusLine;
class WindowJob;
class WindowTrace;
struct JobResult;

// The main window: the configuration panel, the progress of a transfer, the
// module's version and the loaded sound's length, and the menu of commands.
// It owns the program's state (the two images, the port in use and the
// transfer engine that its EngineDriver ticks every 70 ms) and wires the
// parts that do the rest: the client area and the status line, the port,
// the busy state, the record and the trace, the configuration files, the
// engine's view.
class MainWindow : public QMainWindow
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
    const PortSession &port() const { return m_port.session(); }
    // The device chosen by path or from the port list; empty while COMn's own device is used.
    QString chosenDevice() const { return m_port.chosenDevice(); }
    const ConfigImage &configuration() const { return m_config; }
    const SoundImage &sound() const { return m_sound; }
    // What the running upload sends: the sound as it was at the upload's start.
    const SoundImage &uploadedSound() const { return m_uploadSound; }
    // The job every "Naprogramovat modul" writes while one is set.
    const std::optional<JobTemplate> &jobTemplate() const { return m_template; }
    // An operation or a whole module's job runs.
    bool isBusy() const;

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
    void createMenu();
    void bind(QAction *action, void (MainWindow::*handler)());
    void connectView();
    void fitOuterSize();
    QSize designOuterSize() const;
    void placeOnScreen();

    // Starts one operation as every command does, busy while it runs.
    void startOperation(const QString &recordName, const std::function<void()> &starter,
                        const std::function<void(OperationRecord &)> &fill = {});
    void setBusy(bool busy);
    void portChanged();
    void showSoundName();
    void showSource();
    // Asked, No the default, before the start-up values go to a module.
    bool startupValuesAgreed();
    // The values shown and the loaded sound, as a job writes them.
    JobTemplate shownJob() const;

    void startUp();
    void closePortAndSaveSettings();

    void loadSound();
    void playSound();
    void saveConfigurationFile();
    void loadConfigurationFile();
    void exitProgram();
    void choosePort();
    void readConfiguration();
    void writeConfiguration();
    void uploadSound();
    void testSound();
    void showAbout();
    void queryVersion();
    void chooseTrace();
    void chooseLog();
    void programModule();
    void useAsTemplate();
    void clearTemplate();
    void setTemplate(std::optional<JobTemplate> job);
    void jobFinished(const JobResult &result);
    void openBench();
    // With a template set: the module's values beside the template's.
    void compareWithTemplate();

    // What the engine tells, through the view.
    void showProgress(int percent);
    void versionQueryStarted();
    void versionReceived(std::uint8_t version);
    void configurationReceived();
    void operationEnded(TransferOutcome outcome);

    ConfigImage m_config;
    SoundImage m_sound;
    SoundImage m_uploadSound;
    WindowPort m_port;
    WindowView m_view;
    TransferEngine m_engine;
    EngineDriver *m_driver = nullptr;
    WindowLog m_log;
    std::unique_ptr<WindowOperation> m_operation;
    ProgressPace m_pace;

    ClientArea *m_client = nullptr;
    StatusLine *m_status = nullptr;
    BusyState *m_busy = nullptr;
    QShortcut *m_escape = nullptr;
    std::unique_ptr<ConfigFiles> m_files;
    std::unique_ptr<SoundLoader> m_soundLoader;
    SoundPreview *m_preview = nullptr;
    PortDialog *m_portDialog = nullptr;
    PortWatch *m_portWatch = nullptr;
    bool m_closing = false;
    bool m_outerSizeFitted = false;
    QAction *m_fastAction = nullptr;
    FastTransferSetting m_fastSetting;
    QAction *m_traceAction = nullptr;
    QAction *m_logAction = nullptr;
    QAction *m_soundTestAction = nullptr;
    QAction *m_templateAction = nullptr;
    QAction *m_clearTemplateAction = nullptr;
    QList<QObject *> m_templateLocked;   // what a template turns off
    ValuesOrigin m_origin;
    std::optional<JobTemplate> m_template;
    QPointer<BenchWindow> m_bench;
    std::unique_ptr<WindowJob> m_job;
    // The line trace while it is on ([Options] TraceFile=); gone before the engine.
    std::unique_ptr<WindowTrace> m_trace;
};
