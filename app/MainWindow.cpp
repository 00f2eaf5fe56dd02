#include "MainWindow.h"

#include "ConfigFile.h"
#include "ConfigMapping.h"
#include "ConfigPanel.h"
#include "EngineDriver.h"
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
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTime>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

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

MainWindow::MainWindow(QWidget *parent, std::shared_ptr<const PortProvider> ports)
    : QMainWindow(parent),
      // The settings file is read at every opening, so a [Ports] entry edited
      // while the program runs counts at the next open.
      // A chosen device stands for every number.
      m_port([this](int portNumber) { return m_device.isEmpty() ? numberDevice(portNumber) : m_device; }),
      // An upload sends the copy taken at its start: a sound loaded meanwhile waits.
      m_engine(m_port.channel(), *this, m_config, m_uploadSound),
      m_ports(ports ? std::move(ports) : std::make_shared<SystemPortProvider>())
{
    setObjectName(QStringLiteral("MainForm1"));
    setWindowTitle(tr("Přejezdová signalizace KV8- konfig"));

    createControls();
    createMenu();
    createStatusLine();
    updateMinimumSize();

    // Outer size as designed, and the status line below: without a known
    // frame the window gets the whole size; fitOuterSize takes the frame off
    // once the window system has one.
    resize(designOuterSize());
    placeOnScreen();

    m_soundLoader = std::make_unique<SoundLoader>(this);
    m_preview = new SoundPreview(this);

    // Ticking from now on, also while idle, and under the boxes of the
    // start-up steps.
    m_driver = new EngineDriver(m_port.channel(), m_engine, EngineDriver::Ticking::Always, this);
    m_driver->timer()->setObjectName(QStringLiteral("Timer1"));
    m_driver->setStepRunner([](const std::function<void()> &step) { runGuarded(step); });
    // The label "přenos dat" follows the bar, one tick late at most.
    connect(m_driver, &EngineDriver::tickStarting, this,
            [this] { m_barLabel->setVisible(!m_progressBar->isHidden()); });

    runGuarded([this] { startUp(); });

    // Created hidden, after the start-up steps, and kept for the whole run.
    m_portDialog = new PortDialog(numberDevice, this);
    if (ports)
        m_portDialog->setPortProvider(m_ports);
}

MainWindow::~MainWindow()
{
    m_driver->timer()->stop();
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
    // Everything below the panel's rows moves down when it has more of them.
    const int below = m_configPanel->extraHeight();

    m_barLabel = placeFitted(new QLabel(tr("přenos dat"), client), "LBbar1", 304, 104 + below, 51, 13);
    m_barLabel->hide();

    m_versionLabel = place(new QLabel(Texts::versionUnknown(), client), "LBverze1", 112, 116 + below, 18, 20);
    m_versionLabel->setFont(QFont(QStringLiteral("MS Sans Serif"), 12));
    m_versionLabel->setProperty(DesignSizeProperty, QSize(18, 20));
    fitToText(m_versionLabel);

    m_lengthLabel = placeFitted(new QLabel(QStringLiteral("-"), client), "LBdelka", 248, 64, 3, 13);

    auto *versionButton = place(new QPushButton(tr("Test comm."), client), "BTtest1", 16, 112 + below, 89, 25);

    m_progressBar = place(new QProgressBar(client), "PBar1", 272, 120 + below, 145, 17);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(45);
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();

    // Beside the bar: the share done and the time left, and the way to stop.
    // After "přenos dat" as wide as its font makes it.
    m_progressLabel = placeFitted(new QLabel(client), "LBprogress", m_barLabel->geometry().right() + 7, 104 + below, 40, 13);
    m_progressLabel->hide();
    m_cancelButton = place(new QPushButton(Texts::cancelButton(), client), "BTcancel1", 190, 114 + below, 75, 25);
    m_cancelButton->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { runGuarded([this] { cancelTransfer(); }); });
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setObjectName(QStringLiteral("EscapeCancel"));
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, [this] { runGuarded([this] { cancelTransfer(); }); });
    m_busyItems.append(versionButton);

    setTabOrder(m_configPanel->lastInTabOrder(), versionButton);
    setTabOrder(versionButton, m_cancelButton);
    versionButton->setFocus();
    versionButton->setShortcut(QKeySequence(Qt::Key_F6));
    connect(m_configPanel, &ConfigPanel::valueClamped, this, [this](const QString &note) {
        m_resultStatus->setText(note);
    });

    connect(versionButton, &QPushButton::clicked, this, [this] { runGuarded([this] { queryVersion(); }); });
}

void MainWindow::createMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    // Every caption has its access letter, none doubled within a menu; the
    // commands used most have keys of their own, none of them a standard key.
    QMenu *file = menu(bar, "File1", tr("&Soubor       "));
    QAction *load = item(file, "Nast1", tr("Načíst &zvuková data"));
    load->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    bind(load, &MainWindow::loadSound);
    bind(item(file, "Uloitkonfiguracidosouboru1", tr("&Uložit konfiguraci do souboru")),
         &MainWindow::saveConfigurationFile);
    bind(item(file, "Nastkonfiguracizesouboru1", tr("Načíst &konfiguraci ze souboru")),
         &MainWindow::loadConfigurationFile);
    bind(item(file, "Prehratzvuk1", Texts::playSound()), &MainWindow::playSound);
    separator(file, "N2");
    bind(item(file, "Exit1", tr("E&xit")), &MainWindow::exitProgram);

    QMenu *transfer = menu(bar, "Transfer1", tr("&Přenos       "));
    bind(item(transfer, "KomunikaceRS2321", tr("&Nastavení RS232")), &MainWindow::choosePort);
    separator(transfer, "N3");
    QAction *read = item(transfer, "Nastdatazmodulu1", tr("Načíst &data z modulu"));
    read->setShortcut(QKeySequence(Qt::Key_F7));
    bind(read, &MainWindow::readConfiguration);
    QAction *write = item(transfer, "Uloitdatadomodulu1", tr("&Uložit data do modulu"));
    write->setShortcut(QKeySequence(Qt::Key_F8));
    bind(write, &MainWindow::writeConfiguration);
    separator(transfer, "N4");
    QAction *upload = item(transfer, "Uloitzvukovzznam1", tr("Uložit &zvukový záznam"));
    upload->setShortcut(QKeySequence(Qt::Key_F9));
    bind(upload, &MainWindow::uploadSound);
    QAction *test = item(transfer, "Testzvuku1", tr("&Test zvuku"));
    bind(test, &MainWindow::testSound);
    m_busyItems << read << write << upload << test;
    m_fastAction = item(transfer, "Rychlyprenos1", Texts::fastTransfer());
    m_fastAction->setCheckable(true);
    connect(m_fastAction, &QAction::toggled, this, [this](bool fast) {
        m_engine.setFastMode(fast);
        m_fastChanged = true;
    });
    m_traceAction = item(transfer, "Zaznamkomunikace1", Texts::lineTrace());
    m_traceAction->setCheckable(true);
    bind(m_traceAction, &MainWindow::chooseTrace);

    QMenu *info = menu(bar, "Info1", tr("&Info    "));
    bind(item(info, "Oprogramu1", tr("&O programu")), &MainWindow::showAbout);
}

// The port and the module's version on the first line, the last result and
// the sound file each on one of their own: long paths and notes stay whole.
void MainWindow::createStatusLine()
{
    QStatusBar *line = statusBar();
    line->setObjectName(QStringLiteral("StatusBar1"));
    line->setSizeGripEnabled(false);
    line->setFont(centralWidget()->font());
    auto *lines = new QWidget(line);
    lines->setObjectName(QStringLiteral("StatusLines"));
    auto *grid = new QGridLayout(lines);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    const auto add = [lines, grid](const char *name, int row, int column, int span) {
        auto *label = new QLabel(lines);
        label->setObjectName(QLatin1String(name));
        // An empty line keeps its height, so that the window does not jump.
        label->setMinimumHeight(label->fontMetrics().height());
        grid->addWidget(label, row, column, 1, span);
        return label;
    };
    m_portStatus = add("LBport", 0, 0, 1);
    m_firmwareStatus = add("LBfirmware", 0, 1, 1);
    m_firmwareStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_resultStatus = add("LBresult", 1, 0, 2);
    m_soundStatus = add("LBsound", 2, 0, 2);
    line->addWidget(lines, 1);
}

// No control may be cut: the client area is never smaller than what its
// controls take, the hidden ones of a transfer included.
void MainWindow::updateMinimumSize()
{
    constexpr int Margin = 4;
    QWidget *client = centralWidget();
    QRect used;
    for (QWidget *w : client->findChildren<QWidget *>()) {
        if (w != m_configPanel && w->parentWidget() != nullptr && !w->isWindow())
            used |= QRect(w->mapTo(client, QPoint(0, 0)), w->size());
    }
    client->setMinimumSize(used.right() + 1 + Margin, used.bottom() + 1 + Margin);
}

QSize MainWindow::designOuterSize() const
{
    return QSize(DesignWidth, DesignHeight + m_configPanel->extraHeight() + statusBar()->sizeHint().height());
}

// The designed place when the window fits there on the screen it opens on,
// else the middle of that screen's available area.
void MainWindow::placeOnScreen()
{
    const QPoint design(DesignLeft, DesignTop);
    const QScreen *screen = QGuiApplication::screenAt(design);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        move(design);
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize outer = frameGeometry().size().expandedTo(size());
    if (area.contains(QRect(design, outer))) {
        move(design);
        return;
    }
    move(area.x() + std::max(0, (area.width() - outer.width()) / 2),
         area.y() + std::max(0, (area.height() - outer.height()) / 2));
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
    openPortAtStart(portNumber);
    // Begun once the port is open, so that the header names its device.
    if (const QString trace = SettingsFile().traceFilePath(); !trace.isEmpty())
        startTrace(trace);
}

// A first start knows no port yet: when the default one does not open, the
// warning names the serial ports present.
void MainWindow::openPortAtStart(int portNumber)
{
    const bool firstStart = m_device.isEmpty() && SettingsFile().readPortNumber() == 0;
    const bool opened = m_port.open(portNumber);
    showPortStatus();
    if (opened)
        return;
    QString text = Texts::portOpenFailed(portLabel(), diagnosePortFailure(m_port.lastFailure()));
    QStringList present;
    if (firstStart) {
        for (const PortEntry &entry : m_ports->ports())
            present << entry.path;
    }
    if (!present.isEmpty())
        text += QLatin1Char('\n') + Texts::adaptersPresent(present);
    MessageBoxes::showWarning(text);
}

bool MainWindow::openPortOrWarn(int portNumber)
{
    const bool opened = m_port.open(portNumber);
    showPortStatus();
    if (opened)
        return true;
    MessageBoxes::showWarning(Texts::portOpenFailed(portLabel(), diagnosePortFailure(m_port.lastFailure())));
    return false;
}

void MainWindow::showPortStatus()
{
    const QString device = m_port.deviceFor(m_port.portNumber());
    m_portStatus->setText(m_port.isOpen() ? Texts::portStatus(portLabel(), device)
                                          : Texts::portClosedStatus(portLabel(), device,
                                                                    diagnosePortFailure(m_port.lastFailure())));
}

void MainWindow::showResult(const QString &result)
{
    m_resultStatus->setText(Texts::resultStatus(result, QLocale().toString(QTime::currentTime(), QStringLiteral("HH:mm"))));
}

void MainWindow::showSoundName()
{
    const QString path = m_soundLoader->loadedPath();
    m_lengthLabel->setToolTip(path);
    m_soundStatus->setText(path.isEmpty() ? QString() : Texts::soundFileStatus(QFileInfo(path).fileName()));
}

void MainWindow::operationStarted(bool wasIdle)
{
    if (!wasIdle || m_engine.isIdle())
        return;
    m_operation = m_engine.status().operation.kind;
    m_operationClock.start();
    m_progressLabel->clear();
    setBusy(true);
}

// While an operation runs, the commands it would drop are off, and the way
// to stop it is on.
void MainWindow::setBusy(bool busy)
{
    // The focus on a command that goes off moves to "Přerušit", and back at the end.
    QWidget *focus = QApplication::focusWidget();
    if (busy) {
        m_cancelButton->show();
        m_focusBeforeBusy = m_busyItems.contains(focus) ? focus : nullptr;
    }
    for (QObject *item : std::as_const(m_busyItems)) {
        if (auto *widget = qobject_cast<QWidget *>(item))
            widget->setEnabled(!busy);
        else if (auto *action = qobject_cast<QAction *>(item))
            action->setEnabled(!busy);
    }
    if (busy && m_focusBeforeBusy)
        m_cancelButton->setFocus();
    m_escape->setEnabled(busy);
    if (busy)
        return;
    m_progressLabel->hide();
    const bool cancelHadFocus = m_cancelButton->hasFocus();
    m_cancelButton->hide();
    if (m_focusBeforeBusy && cancelHadFocus)
        m_focusBeforeBusy->setFocus();
    m_focusBeforeBusy = nullptr;
}

void MainWindow::cancelTransfer()
{
    if (m_engine.isIdle())
        return;
    m_driver->cancel();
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
    // A transfer is stopped only when the user agrees; the module then holds
    // what the stop left, and no box of it is shown.
    if (!m_engine.isIdle()) {
        if (MessageBoxes::showConfirmation(Texts::confirmCloseDuringTransfer(), MessageBoxes::Answer::No)
            != MessageBoxes::Answer::Yes) {
            event->ignore();
            return;
        }
        m_closing = true;
        m_driver->cancel();
    }
    // A settings file that cannot be written is reported, and the program
    // still ends: the user asked to close, and the port is closed by then.
    runGuarded([this] { closePortAndSaveSettings(); });
    // No transfer goes on, and no box of one opens, once the window is gone.
    m_driver->timer()->stop();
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
    resize(designOuterSize().shrunkBy(frame));
    placeOnScreen();
}

void MainWindow::loadSound()
{
    if (const std::optional<QString> caption = m_soundLoader->load(m_sound)) {
        setCaption(m_lengthLabel, *caption);
        showSoundName();
        updateMinimumSize();
    }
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
    showPortStatus();
}

void MainWindow::readConfiguration()
{
    noteCommandStart();
    if (!startRecord(QStringLiteral("read")))
        return;
    const bool idle = m_engine.isIdle();
    m_driver->start([this] { m_engine.startConfigRead(); });
    operationStarted(idle);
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
    m_driver->start([this] { m_engine.startConfigWrite(); });
    operationStarted(idle);
}

void MainWindow::uploadSound()
{
    // The question names what goes; with nothing loaded, No is the default.
    const QString loadedPath = m_soundLoader->loadedPath();
    const bool silence = loadedPath.isEmpty();
    const QString question = silence ? Texts::confirmSilenceUpload()
                                     : Texts::confirmSoundUpload(loadedPath, m_soundLoader->loaded().uploadedSeconds,
                                                                 QLocale());
    if (MessageBoxes::showConfirmation(question, silence ? MessageBoxes::Answer::No : MessageBoxes::Answer::Yes)
        != MessageBoxes::Answer::Yes)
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
    if (idle)
        m_uploadSound = m_sound;
    m_driver->start([this] { m_engine.startSoundUpload(); });
    operationStarted(idle);
}

void MainWindow::testSound()
{
    const bool idle = m_engine.isIdle();
    if (!startRecord(QStringLiteral("test-sound")))
        return;
    m_driver->start([this] { m_engine.testSound(); });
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
    const bool idle = m_engine.isIdle();
    m_driver->start([this] { m_engine.startVersionQuery(); });
    operationStarted(idle);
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

// The bar keeps the module tool's measure from address 0; the caption beside
// it counts the operation's own items, and the time left once a few are done.
void MainWindow::setProgress(int percent)
{
    m_progressBar->setValue(percent);
    if (m_engine.isIdle())
        return;
    const double share = m_engine.answeredShare();
    // The pace is known once a few items are done.
    constexpr double FewItems = 3;
    const int items = TransferEngine::plannedItems(m_operation);
    int secondsLeft = -1;
    if (share * items >= FewItems - 0.5)
        secondsLeft = int(std::lround(m_operationClock.elapsed() / 1000.0 * (1 - share) / share));
    setCaption(m_progressLabel, Texts::progressCaption(int(std::lround(share * 100)), secondsLeft));
    m_progressLabel->show();
    updateMinimumSize();
}

void MainWindow::setProgressVisible(bool visible)
{
    m_progressBar->setVisible(visible);
    if (!visible)
        m_progressLabel->hide();
}

void MainWindow::versionQueryStarted()
{
    setCaption(m_versionLabel, Texts::versionUnknown());
    m_firmwareStatus->clear();
}

void MainWindow::versionReceived(std::uint8_t version)
{
    setCaption(m_versionLabel, Texts::versionCaption(version));
    updateMinimumSize();
    m_record.setFirmware(Texts::versionCaption(version));
    m_firmwareStatus->setText(Texts::firmwareStatus(Texts::versionCaption(version)));
    showResult(Texts::versionSummary());
    // An answered query reports no outcome: it and its line end here.
    setBusy(false);
    if (m_record.pending())
        endRecord(QStringLiteral("done"));
}

void MainWindow::configurationReceived()
{
    configToControls(m_config, *m_configPanel);
}

void MainWindow::operationEnded(TransferOutcome outcome)
{
    setBusy(false);
    showResult(Texts::outcomeSummary(outcome, portLabel(), m_port.deviceFor(m_port.portNumber())));
    QString text = Texts::outcomeText(outcome);
    // A stop, and a write or upload that failed part-way, say what the module now holds.
    const bool partWay = outcome == TransferOutcome::ConfigWriteFailed
                         || outcome == TransferOutcome::ConfigWriteMismatch
                         || outcome == TransferOutcome::SoundEraseFailed || outcome == TransferOutcome::SoundBlockFailed;
    if (outcome == TransferOutcome::Cancelled || partWay)
        text += QLatin1Char('\n') + Texts::moduleStateAfter(m_operation);
    if (m_lostAtCommand && isFailure(outcome)) {
        // Even the version query, silent when unanswered, tells this.
        const QString lost = Texts::portLost(portLabel(), m_port.channel().device());
        text = text.isEmpty() ? lost : text + QLatin1Char('\n') + lost;
    }
    const bool recorded = recordOutcome(outcome, &text);
    m_lostAtCommand = false;
    if (text.isEmpty() || m_closing)
        return;
    if (isFailure(outcome) || !recorded)
        MessageBoxes::showWarning(text);
    else
        MessageBoxes::showInformation(text);
}
