#include "MainWindow.h"

#include "ConfigFile.h"
#include "ConfigMapping.h"
#include "ConfigPanel.h"
#include "FastPacer.h"
#include "HandlerGuard.h"
#include "MessageBoxes.h"
#include "PortCatalog.h"
#include "PortDevice.h"
#include "PortDiagnosis.h"
#include "PortDialog.h"
#include "SettingsFile.h"
#include "SoundLoader.h"
#include "SoundPreview.h"
#include "Texts.h"
#include "TraceRecorder.h"
#include "WidgetPlacing.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

using namespace WidgetPlacing;

namespace {

QAction *item(QMenu *menu, const char *name, const QString &text)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    return action;
}

QAction *separator(QMenu *menu, const char *name)
{
    QAction *action = menu->addSeparator();
    action->setObjectName(QLatin1String(name));
    return action;
}

QString numberDevice(int portNumber)
{
    return SettingsFile().deviceForPort(portNumber);
}

QMenu *menu(QMenuBar *bar, const char *name, const QString &title)
{
    QMenu *m = bar->addMenu(title);
    m->setObjectName(QLatin1String(name));
    return m;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent),
      // The settings file is read at every opening, so a [Ports] entry edited
      // while the program runs counts at the next open.
      // A chosen device stands for every number.
      m_port([this](int portNumber) { return m_device.isEmpty() ? numberDevice(portNumber) : m_device; }),
      m_engine(m_port.channel(), *this, m_config, m_sound)
{
    setObjectName(QStringLiteral("MainForm1"));
    setWindowTitle(tr("Přejezdová signalizace KV8- konfig"));

    createControls();
    createMenu();

    // Outer size as designed: without a known frame the window gets the whole
    // size; fitOuterSize takes the frame off once the window system has one.
    move(DesignLeft, DesignTop);
    resize(DesignWidth, DesignHeight);

    m_soundLoader = std::make_unique<SoundLoader>(this);
    m_preview = new SoundPreview(this);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(TransferEngine::TickIntervalMs);
    m_timer->setTimerType(Qt::PreciseTimer);
    // The tick runs from the event queue, not inside the timer's own event:
    // Qt never delivers a timer's event again while it is still being
    // handled, and the message boxes shown from a tick need ticks to go on
    // running underneath them.
    connect(m_timer, &QTimer::timeout, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { runGuarded([this] { tick(); }); }, Qt::QueuedConnection);
    });
    m_timer->start();
    m_fastPacer = new FastPacer(m_port.channel(), m_engine, this);

    runGuarded([this] { startUp(); });

    // Created hidden, after the start-up steps, and kept for the whole run.
    m_portDialog = new PortDialog(numberDevice, this);
}

MainWindow::~MainWindow()
{
    m_timer->stop();
    stopTrace();
}

void MainWindow::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setCentralWidget(client);

    // The panel spans the client area, so its controls stand at their design
    // places; the window's own controls lie above it.
    m_configPanel = new ConfigPanel(client);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_configPanel);

    m_barLabel = placeFitted(new QLabel(tr("přenos dat"), client), "LBbar1", 304, 104, 51, 13);
    m_barLabel->hide();

    m_versionLabel = place(new QLabel(Texts::versionUnknown(), client), "LBverze1", 112, 116, 18, 20);
    m_versionLabel->setFont(QFont(QStringLiteral("MS Sans Serif"), 12));
    m_versionLabel->setProperty(DesignSizeProperty, QSize(18, 20));
    fitToText(m_versionLabel);

    m_lengthLabel = placeFitted(new QLabel(QStringLiteral("-"), client), "LBdelka", 248, 64, 3, 13);

    auto *versionButton = place(new QPushButton(tr("Test comm."), client), "BTtest1", 16, 112, 89, 25);

    m_progressBar = place(new QProgressBar(client), "PBar1", 272, 120, 145, 17);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(45);
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();

    setTabOrder(versionButton, m_configPanel->firstInTabOrder());
    versionButton->setFocus();

    connect(versionButton, &QPushButton::clicked, this, [this] { runGuarded([this] { queryVersion(); }); });
}

void MainWindow::createMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu *file = menu(bar, "File1", tr("Soubor       "));
    bind(item(file, "Nast1", tr("Načíst zvuková data")), &MainWindow::loadSound);
    bind(item(file, "Uloitkonfiguracidosouboru1", tr("Uložit konfiguraci do souboru")),
         &MainWindow::saveConfigurationFile);
    bind(item(file, "Nastkonfiguracizesouboru1", tr("Načíst konfiguraci ze souboru")),
         &MainWindow::loadConfigurationFile);
    bind(item(file, "Prehratzvuk1", Texts::playSound()), &MainWindow::playSound);
    separator(file, "N2");
    bind(item(file, "Exit1", tr("Exit")), &MainWindow::exitProgram);

    QMenu *transfer = menu(bar, "Transfer1", tr("Přenos       "));
    bind(item(transfer, "KomunikaceRS2321", tr("Nastavení RS232")), &MainWindow::choosePort);
    separator(transfer, "N3");
    bind(item(transfer, "Nastdatazmodulu1", tr("Načíst data z modulu")), &MainWindow::readConfiguration);
    bind(item(transfer, "Uloitdatadomodulu1", tr("Uložit data do modulu")), &MainWindow::writeConfiguration);
    separator(transfer, "N4");
    bind(item(transfer, "Uloitzvukovzznam1", tr("Uložit zvukový záznam")), &MainWindow::uploadSound);
    bind(item(transfer, "Testzvuku1", tr("Test zvuku")), &MainWindow::testSound);
    m_fastAction = item(transfer, "Rychlyprenos1", Texts::fastTransfer());
    m_fastAction->setCheckable(true);
    connect(m_fastAction, &QAction::toggled, this, [this](bool fast) {
        m_engine.setFastMode(fast);
        m_fastChanged = true;
    });
    m_traceAction = item(transfer, "Zaznamkomunikace1", Texts::lineTrace());
    m_traceAction->setCheckable(true);
    bind(m_traceAction, &MainWindow::chooseTrace);

    QMenu *info = menu(bar, "Info1", tr("Info    "));
    bind(item(info, "Oprogramu1", tr("O programu")), &MainWindow::showAbout);
}

void MainWindow::bind(QAction *action, void (MainWindow::*handler)())
{
    connect(action, &QAction::triggered, this,
            [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
}

void MainWindow::startUp()
{
    const int portNumber = SettingsFile().startPortNumber();
    m_device = SettingsFile().chosenDevice();
    // Only a file that says "FastTransfer=1" turns it on; the key is written
    // back at close only when it was there or the user changed the setting.
    const QString fast = SettingsFile().readString(QStringLiteral("Options"), QStringLiteral("FastTransfer"));
    m_fastKeyPresent = !fast.isNull() && !fast.isEmpty();
    {
        const QSignalBlocker quiet(m_fastAction);
        m_fastAction->setChecked(SettingsFile::parseInteger(fast) == 1);
    }
    m_engine.setFastMode(m_fastAction->isChecked());
    m_record = WindowRecord(SettingsFile().logFilePath());
    m_config.setStartupContents();
    m_sound.fillSilence();
    configToControls(m_config, *m_configPanel);
    openPortOrWarn(portNumber);
    // Begun once the port is open, so that the header names its device.
    if (const QString trace = SettingsFile().traceFilePath(); !trace.isEmpty())
        startTrace(trace);
}

bool MainWindow::openPortOrWarn(int portNumber)
{
    if (m_port.open(portNumber))
        return true;
    MessageBoxes::showWarning(Texts::portOpenFailed(portLabel(), diagnosePortFailure(m_port.lastFailure())));
    return false;
}

QString MainWindow::portLabel() const
{
    return m_device.isEmpty() ? m_port.portName() : m_device;
}

void MainWindow::noteCommandStart()
{
    if (m_engine.isIdle())
        m_lostAtCommand = m_port.wasLost();
}

// With the record on, an operation starts only when its line can be
// written; the user is told why not. A start the busy engine drops anyway
// begins no line.
bool MainWindow::startRecord(const QString &operation)
{
    if (!m_engine.isIdle() || !m_record.isOn())
        return true;
    const SystemReason reason = m_record.check();
    if (!reason.isNone()) {
        MessageBoxes::showWarning(Texts::operationLogFailed(QDir::toNativeSeparators(m_record.path()),
                                                            Texts::systemReason(reason))
                                  + QLatin1Char('\n') + Texts::operationNotStarted());
        return false;
    }
    m_record.begin(operation, portLabel(), m_port.channel().device());
    return true;
}

// A line that cannot be written is told in the operation's own box, or in a
// box of its own.
bool MainWindow::endRecord(const QString &outcome, QString *boxText)
{
    const QString path = m_record.path();
    const SystemReason reason = m_record.end(outcome);
    if (reason.isNone())
        return true;
    const QString text = Texts::operationLogFailed(QDir::toNativeSeparators(path), Texts::systemReason(reason));
    if (boxText)
        *boxText = boxText->isEmpty() ? text : *boxText + QLatin1Char('\n') + text;
    else
        MessageBoxes::showWarning(text);
    return false;
}

void MainWindow::closePortAndSaveSettings()
{
    m_port.close();
    SettingsFile().writePortNumber(m_port.portNumber());
    if (m_fastChanged || m_fastKeyPresent) {
        SettingsFile().writeString(QStringLiteral("Options"), QStringLiteral("FastTransfer"),
                                   m_fastAction->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A settings file that cannot be written is reported, and the program
    // still ends: the user asked to close, and the port is closed by then.
    runGuarded([this] { closePortAndSaveSettings(); });
    // No transfer goes on, and no box of one opens, once the window is gone.
    m_timer->stop();
    event->accept();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    fitOuterSize();
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // Some window managers report the frame only after the first mapping.
    fitOuterSize();
}

void MainWindow::fitOuterSize()
{
    if (m_outerSizeFitted || !windowHandle())
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    m_outerSizeFitted = true;
    resize(DesignWidth - frame.left() - frame.right(), DesignHeight - frame.top() - frame.bottom());
}

void MainWindow::tick()
{
    // The label "přenos dat" follows the bar, one tick late at most.
    m_barLabel->setVisible(!m_progressBar->isHidden());
    m_engine.tick();
    m_fastPacer->rearm();
}

void MainWindow::loadSound()
{
    if (const std::optional<QString> caption = m_soundLoader->load(m_sound))
        setCaption(m_lengthLabel, *caption);
}

// Plays the image as the module will: the uploaded part, 22050 Hz, 8-bit
// mono. Playing again starts it over.
void MainWindow::playSound()
{
    if (m_preview->play(m_sound))
        return;
    switch (m_preview->error()) {
    case SoundPreview::Error::NoDevice:
        MessageBoxes::showWarning(Texts::noAudioOutput());
        break;
    case SoundPreview::Error::FormatNotSupported:
        MessageBoxes::showWarning(Texts::audioFormatNotSupported());
        break;
    default:
        MessageBoxes::showWarning(Texts::audioOutputFailed(m_preview->errorString()));
        break;
    }
}

std::optional<QString> MainWindow::askConfigurationPath(bool saving)
{
    QFileDialog dialog(this);
    dialog.setObjectName(QLatin1String(saving ? "SaveConfigDialog1" : "OpenConfigDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(Texts::configFileFilter());
    dialog.setDefaultSuffix(QStringLiteral("json"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

void MainWindow::saveConfigurationFile()
{
    const std::optional<QString> path = askConfigurationPath(true);
    if (!path)
        return;
    // What the controls show, not the image: the image changes only with a transfer.
    ConfigImage shown;
    controlsToConfig(*m_configPanel, shown);
    const ConfigFile::Error error = ConfigFile::save(*path, ConfigFile::Values::fromImage(shown));
    if (!error.ok())
        MessageBoxes::showWarning(Texts::configFileError(QDir::toNativeSeparators(*path), error));
}

void MainWindow::loadConfigurationFile()
{
    const std::optional<QString> path = askConfigurationPath(false);
    if (!path)
        return;
    const ConfigFile::Parsed parsed = ConfigFile::load(*path);
    if (!parsed.error.ok()) {
        MessageBoxes::showWarning(Texts::configFileError(QDir::toNativeSeparators(*path), parsed.error));
        return;
    }
    // Only the controls: writing to the module stays "Uložit data do modulu".
    ConfigImage loaded;
    controlsToConfig(parsed.values, loaded);
    configToControls(loaded, *m_configPanel);
}

void MainWindow::exitProgram()
{
    close();
}

void MainWindow::choosePort()
{
    const std::optional<PortChoice> chosen = m_portDialog->askPort({m_port.portNumber(), m_device});
    if (!chosen)
        return;
    const PortChoice previous{m_port.portNumber(), m_device};
    m_device = chosen->device;
    if (m_device.isEmpty()) {
        // Numbers are stored at the close, as they always were; a device
        // stored before would outrank the number at the next start.
        openPortOrWarn(chosen->number);
        SettingsFile().writeChosenDevice(QString());
        return;
    }
    // A device is stored once it opened, or when the user keeps it anyway
    // (a group membership that needs a new login, an adapter to plug in).
    if (openPortOrWarn(chosen->number)
        || MessageBoxes::showConfirmation(Texts::confirmKeepDevice(m_device)) == MessageBoxes::Answer::Yes) {
        SettingsFile().writeChosenDevice(m_device);
        return;
    }
    m_device = previous.device;
    m_port.open(previous.number);
}

void MainWindow::readConfiguration()
{
    noteCommandStart();
    if (!startRecord(QStringLiteral("read")))
        return;
    m_engine.startConfigRead();
}

void MainWindow::writeConfiguration()
{
    // The image takes the controls even when the write is then dropped.
    controlsToConfig(*m_configPanel, m_config);
    noteCommandStart();
    // A busy engine drops the write: the line pending then is another's.
    const bool idle = m_engine.isIdle();
    if (!startRecord(QStringLiteral("write")))
        return;
    if (OperationRecord *line = idle ? m_record.pending() : nullptr)
        line->configBefore = m_record.moduleConfiguration();
    m_engine.startConfigWrite();
}

void MainWindow::uploadSound()
{
    if (MessageBoxes::showConfirmation(Texts::confirmSoundUpload()) != MessageBoxes::Answer::Yes)
        return;
    noteCommandStart();
    const bool idle = m_engine.isIdle();
    if (!startRecord(QStringLiteral("upload")))
        return;
    if (OperationRecord *line = idle ? m_record.pending() : nullptr; line && !m_soundLoader->loadedPath().isEmpty()) {
        const SoundImportResult &loaded = m_soundLoader->loaded();
        line->soundFile = m_soundLoader->loadedPath();
        line->soundSha256 = loaded.sha256;
        line->soundSamples = loaded.uploadedSamples;
        line->soundSeconds = loaded.uploadedSeconds;
    }
    m_engine.startSoundUpload();
}

void MainWindow::testSound()
{
    const bool idle = m_engine.isIdle();
    if (!startRecord(QStringLiteral("test-sound")))
        return;
    m_engine.testSound();
    // Nothing is awaited, so nothing else would tell that the frame went nowhere.
    const bool lost = m_port.wasLost();
    if (idle)
        endRecord(lost ? QStringLiteral("port_lost") : QStringLiteral("done"));
    if (lost)
        MessageBoxes::showWarning(Texts::portLost(portLabel(), m_port.channel().device()));
}

void MainWindow::showAbout()
{
    MessageBoxes::showPlain(tr(
        "Navelo CFG nastavuje modul přejezdové signalizace KV8 po sériové lince RS232: "
        "zjistí verzi modulu, načte a uloží časy předzvánění, poklesu závor a resetu "
        "signalizace i obě volby, nahraje do modulu zvukový záznam ze souboru WAV "
        "a spustí test zvuku.\n\n© 2026 Navelo"));
}

void MainWindow::queryVersion()
{
    noteCommandStart();
    if (!startRecord(QStringLiteral("version")))
        return;
    m_engine.startVersionQuery();
}

// The item shows whether the trace is on; choosing it turns the trace off,
// or asks for its file and turns it on.
void MainWindow::chooseTrace()
{
    if (m_trace) {
        stopTrace();
        m_traceAction->setChecked(false);
        SettingsFile().writeTraceFile(QString());
        return;
    }
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("TraceDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(Texts::lineTraceFilter());
    dialog.setDefaultSuffix(QStringLiteral("trace"));
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (!chosen) {
        m_traceAction->setChecked(false);
        return;
    }
    const QString path = dialog.selectedFiles().first();
    startTrace(path);
    SettingsFile().writeTraceFile(path);
}

void MainWindow::startTrace(const QString &path)
{
    stopTrace();
    TraceFormat::Header header;
    header.program = OperationRecord::thisProgram();
    header.port = portLabel();
    header.pacing = TraceFormat::pacingName(m_fastAction->isChecked());
    m_trace = std::make_unique<TraceRecorder>(path, header);
    // Told once, after the step that met it: a box inside a send would run
    // ticks in the middle of the engine's step.
    m_trace->failed = [this, path](const SystemReason &reason) {
        const QString text = Texts::lineTraceFailed(QDir::toNativeSeparators(path), Texts::systemReason(reason));
        QMetaObject::invokeMethod(
            this, [text] { MessageBoxes::showWarning(text); }, Qt::QueuedConnection);
    };
    m_port.channel().setTap(m_trace.get());
    m_engine.setWatcher(m_trace.get());
    if (m_port.channel().isOpen())
        m_trace->begin(m_port.channel().device());
    m_traceAction->setChecked(true);
}

void MainWindow::stopTrace()
{
    m_port.channel().setTap(nullptr);
    m_engine.setWatcher(nullptr);
    m_trace.reset();
}

// The line of the operation that ended, and what the module is now known to
// hold: a failed or stopped write leaves its configuration unknown.
bool MainWindow::recordOutcome(TransferOutcome outcome, QString *boxText)
{
    OperationRecord *line = m_record.pending();
    if (line && line->operation == QLatin1String("read") && outcome == TransferOutcome::ConfigRead)
        line->configBefore = OperationRecord::exchangedBytes(m_config);
    if (line && line->operation == QLatin1String("write") && outcome == TransferOutcome::ConfigWritten)
        line->configAfter = OperationRecord::exchangedBytes(m_config);
    if (outcome == TransferOutcome::ConfigRead || outcome == TransferOutcome::ConfigWritten)
        m_record.setModuleConfiguration(OperationRecord::exchangedBytes(m_config));
    else if (line && line->operation == QLatin1String("write"))
        m_record.setModuleConfiguration(QByteArray());
    if (!line)
        return true;
    const bool lost = isFailure(outcome) && outcome != TransferOutcome::Cancelled && m_port.wasLost();
    return endRecord(lost ? QStringLiteral("port_lost") : OperationRecord::outcomeName(outcome), boxText);
}

void MainWindow::setProgress(int percent)
{
    m_progressBar->setValue(percent);
}

void MainWindow::setProgressVisible(bool visible)
{
    m_progressBar->setVisible(visible);
}

void MainWindow::versionQueryStarted()
{
    setCaption(m_versionLabel, Texts::versionUnknown());
}

void MainWindow::versionReceived(std::uint8_t version)
{
    setCaption(m_versionLabel, Texts::versionCaption(version));
    m_record.setFirmware(Texts::versionCaption(version));
    // An answered query reports no outcome: its line ends here.
    if (m_record.pending())
        endRecord(QStringLiteral("done"));
}

void MainWindow::configurationReceived()
{
    configToControls(m_config, *m_configPanel);
}

void MainWindow::operationEnded(TransferOutcome outcome)
{
    QString text = Texts::outcomeText(outcome);
    if (m_lostAtCommand && isFailure(outcome)) {
        // Even the version query, silent when unanswered, tells this.
        const QString lost = Texts::portLost(portLabel(), m_port.channel().device());
        text = text.isEmpty() ? lost : text + QLatin1Char('\n') + lost;
    }
    const bool recorded = recordOutcome(outcome, &text);
    m_lostAtCommand = false;
    if (text.isEmpty())
        return;
    if (Texts::outcomeIsWarning(outcome) || !recorded)
        MessageBoxes::showWarning(text);
    else
        MessageBoxes::showInformation(text);
}
