#include "MainWindow.h"

#include "BusyState.h"
#include "ClientArea.h"
#include "ConfigFiles.h"
#include "ConfigMapping.h"
#include "ConfigPanel.h"
#include "EngineDriver.h"
#include "HandlerGuard.h"
#include "JobReport.h"
#include "JobResult.h"
#include "JobTexts.h"
#include "MessageBoxes.h"
#include "NaveloVersion.h"
#include "OperationRecord.h"
#include "OutcomeBox.h"
#include "PortDialog.h"
#include "PortWatch.h"
#include "SettingsFile.h"
#include "SoundLoader.h"
#include "SoundPreview.h"
#include "StatusLine.h"
#include "Texts.h"
#include "BenchWindow.h"
#include "WindowJob.h"
#include "WindowTrace.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QWindow>

#include <algorithm>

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

QMenu *menu(QMenuBar *bar, const char *name, const QString &title)
{
    QMenu *m = bar->addMenu(title);
    m->setObjectName(QLatin1String(name));
    return m;
}

} // namespace

MainWindow::MainWindow(QWidget *parent, std::shared_ptr<const PortProvider> ports)
    : QMainWindow(parent), m_port(std::move(ports)),
      // An upload sends the copy taken at its start: a sound loaded meanwhile waits.
      m_engine(m_port.channel(), m_view, m_config, m_uploadSound)
{
    setObjectName(QStringLiteral("MainForm1"));
    setWindowTitle(tr("Přejezdová signalizace KV8- konfig"));

    m_client = new ClientArea(this);
    setCentralWidget(m_client);
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setObjectName(QStringLiteral("EscapeCancel"));
    m_escape->setEnabled(false);
    m_busy = new BusyState(m_client->cancelButton(), m_escape, this);
    QPushButton *versionButton = m_client->versionButton();
    m_busy->add(versionButton);
    versionButton->setShortcut(QKeySequence(Qt::Key_F6));
    // A button shows no key of its own, as the menu's items do.
    versionButton->setToolTip(Texts::versionButtonToolTip(versionButton->shortcut().toString(QKeySequence::NativeText)));
    connect(versionButton, &QPushButton::clicked, this, [this] { runGuarded([this] { queryVersion(); }); });
    connect(m_client->cancelButton(), &QPushButton::clicked, this,
            [this] { runGuarded([this] { cancelTransfer(); }); });
    connect(m_escape, &QShortcut::activated, this, [this] { runGuarded([this] { cancelTransfer(); }); });
    connect(m_client->panel(), &ConfigPanel::valueClamped, this,
            [this](const QString &note) { m_status->setResult(note); });
    connect(m_client->panel(), &ConfigPanel::edited, this, [this] {
        m_origin.setEdited();
        showSource();
    });
    QPushButton *programButton = m_client->programButton();
    m_busy->add(programButton);
    connect(programButton, &QPushButton::clicked, this, [this] { runGuarded([this] { programModule(); }); });

    createMenu();

    QStatusBar *line = statusBar();
    line->setObjectName(QStringLiteral("StatusBar1"));
    line->setSizeGripEnabled(false);
    line->setFont(m_client->font());
    m_status = new StatusLine(line);
    line->addWidget(m_status, 1);
    m_client->updateMinimumSize();

    // Outer size as designed, and the status line below: without a known
    // frame the window gets the whole size; fitOuterSize takes the frame off
    // once the window system has one.
    resize(designOuterSize());
    placeOnScreen();

    m_files = std::make_unique<ConfigFiles>(this);
    m_soundLoader = std::make_unique<SoundLoader>(this);
    m_preview = new SoundPreview(this);
    m_trace = std::make_unique<WindowTrace>(m_port, m_engine, m_traceAction, this);

    // Ticking from now on, also while idle, and under the boxes of the
    // start-up steps.
    m_driver = new EngineDriver(m_port.channel(), m_engine, EngineDriver::Ticking::Always, this);
    m_driver->timer()->setObjectName(QStringLiteral("Timer1"));
    m_driver->setStepRunner([](const std::function<void()> &step) { runGuarded(step); });
    connect(m_driver, &EngineDriver::tickStarting, m_client, &ClientArea::followBar);
    m_operation = std::make_unique<WindowOperation>(m_port, m_log, *m_driver);
    m_job = std::make_unique<WindowJob>(
        WindowJob::Parts{m_port, m_log, m_view, *m_driver, m_config, m_uploadSound, m_client, m_status});
    connect(m_job.get(), &WindowJob::started, this, [this] { setBusy(true); });
    connect(m_job.get(), &WindowJob::finished, this, &MainWindow::jobFinished);
    connectView();
    connect(&m_port, &WindowPort::changed, this, &MainWindow::portChanged);
    // A pulled adapter said when it goes, its port opened again when it is
    // back, never under a transfer or a job, nor while the bench holds the ports.
    m_portWatch = new PortWatch(
        m_port, [this] { return m_engine.isIdle() && !m_busy->isBusy() && !m_bench; },
        QStringLiteral("/dev/serial/by-id"), this);
    // The advice on the result line, whose whole width it needs.
    connect(m_portWatch, &PortWatch::gone, this, [this] {
        portChanged();
        m_status->showResult(Texts::portGoneAdvice());
    });
    connect(m_portWatch, &PortWatch::returned, this,
            [this] { m_status->showResult(Texts::portReturned(m_port.label(), m_port.device())); });

    runGuarded([this] { startUp(); });

    // Created hidden, after the start-up steps, and kept for the whole run.
    m_portDialog = new PortDialog(&WindowPort::numberDevice, this);
    m_portDialog->setPortProvider(m_port.ports());
}

MainWindow::~MainWindow()
{
    m_driver->timer()->stop();
    // Gone before the port it would give back.
    if (m_bench) {
        disconnect(m_bench, nullptr, this, nullptr);
        delete m_bench;
    }
    m_job.reset();
    m_trace.reset();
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
    m_templateLocked << load;
    bind(item(file, "Uloitkonfiguracidosouboru1", tr("&Uložit konfiguraci do souboru")),
         &MainWindow::saveConfigurationFile);
    QAction *loadConfiguration = item(file, "Nastkonfiguracizesouboru1", tr("Načíst &konfiguraci ze souboru"));
    bind(loadConfiguration, &MainWindow::loadConfigurationFile);
    m_templateLocked << loadConfiguration;
    bind(item(file, "Prehratzvuk1", Texts::playSound()), &MainWindow::playSound);
    separator(file, "N2");
    bind(item(file, "Exit1", tr("E&xit")), &MainWindow::exitProgram);

    QMenu *transfer = menu(bar, "Transfer1", tr("&Přenos       "));
    // Off while a transfer runs: a port changed under it would stop it unasked.
    QAction *port = item(transfer, "KomunikaceRS2321", tr("&Nastavení RS232"));
    bind(port, &MainWindow::choosePort);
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
    for (QAction *command : {port, read, write, upload, test})
        m_busy->add(command);
    m_fastAction = item(transfer, "Rychlyprenos1", Texts::fastTransfer());
    m_fastAction->setCheckable(true);
    connect(m_fastAction, &QAction::toggled, this, [this](bool fast) {
        m_engine.setFastMode(fast);
        m_fastSetting.noteChanged();
    });
    m_traceAction = item(transfer, "Zaznamkomunikace1", Texts::lineTrace());
    m_traceAction->setCheckable(true);
    bind(m_traceAction, &MainWindow::chooseTrace);
    m_logAction = item(transfer, "Zaznamoperaci1", JobTexts::operationLog());
    m_logAction->setCheckable(true);
    bind(m_logAction, &MainWindow::chooseLog);

    // A whole module in one step, and the job it writes.
    separator(transfer, "N5");
    QAction *program = item(transfer, "Naprogramovatmodul1", JobTexts::programModule());
    program->setShortcut(QKeySequence(Qt::Key_F10));
    bind(program, &MainWindow::programModule);
    m_soundTestAction = item(transfer, "Testzvukupoprogramovani1", JobTexts::soundTestAfterProgram());
    m_soundTestAction->setCheckable(true);
    m_templateAction = item(transfer, "Pouzitjakosablonu1", JobTexts::useAsTemplate());
    bind(m_templateAction, &MainWindow::useAsTemplate);
    m_clearTemplateAction = item(transfer, "Zrusitsablonu1", JobTexts::clearTemplate());
    m_clearTemplateAction->setEnabled(false);
    bind(m_clearTemplateAction, &MainWindow::clearTemplate);
    QAction *bench = item(transfer, "Seriemodulu1", JobTexts::bench());
    bind(bench, &MainWindow::openBench);
    for (QAction *command : {program, m_templateAction, bench})
        m_busy->add(command);

    QMenu *info = menu(bar, "Info1", tr("&Info    "));
    bind(item(info, "Oprogramu1", tr("&O programu")), &MainWindow::showAbout);
}

void MainWindow::bind(QAction *action, void (MainWindow::*handler)())
{
    connect(action, &QAction::triggered, this,
            [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
}

void MainWindow::connectView()
{
    connect(&m_view, &WindowView::progressChanged, this, &MainWindow::showProgress);
    connect(&m_view, &WindowView::progressVisibilityChanged, m_client, &ClientArea::setProgressVisible);
    connect(&m_view, &WindowView::versionQueryBegun, this, &MainWindow::versionQueryStarted);
    connect(&m_view, &WindowView::versionArrived, this, &MainWindow::versionReceived);
    connect(&m_view, &WindowView::configurationArrived, this, &MainWindow::configurationReceived);
    connect(&m_view, &WindowView::operationFinished, this, &MainWindow::operationEnded);
}

QSize MainWindow::designOuterSize() const
{
    return QSize(DesignWidth, DesignHeight + m_client->panel()->extraHeight() + statusBar()->sizeHint().height());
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

void MainWindow::startUp()
{
    {
        const QSignalBlocker quiet(m_fastAction);
        m_fastAction->setChecked(m_fastSetting.read());
    }
    m_engine.setFastMode(m_fastAction->isChecked());
    m_log.open(SettingsFile().logFilePath());
    m_logAction->setChecked(m_log.record().isOn());
    m_config.setStartupContents();
    m_sound.fillSilence();
    configToControls(m_config, *m_client->panel());
    showSource();
    m_port.openAtStart();
    // Begun once the port is open, so that the header names its device.
    if (const QString trace = SettingsFile().traceFilePath(); !trace.isEmpty())
        m_trace->start(trace);
}

// Another port, or the same one closed or opened anew: what the window knew
// of the module there, its version and the last result, no longer holds.
void MainWindow::portChanged()
{
    m_status->setPort(m_port.statusText());
    m_status->setFirmware(QString());
    m_status->setResult(QString());
    m_status->setModuleValues(QString());
    m_client->setVersionCaption(Texts::versionUnknown());
    m_log.record().setFirmware(QString());
    m_log.record().setModuleConfiguration(QByteArray());
}

void MainWindow::showSource()
{
    m_status->setSource(m_template ? JobTexts::templateStatus(m_template->origin)
                                   : JobTexts::valuesStatus(m_origin.text()));
}

bool MainWindow::startupValuesAgreed()
{
    if (m_template || m_origin.kind() != ValuesOrigin::Kind::Startup)
        return true;
    return MessageBoxes::showConfirmation(JobTexts::confirmStartupValues(m_origin.isEdited()),
                                          MessageBoxes::Answer::No)
           == MessageBoxes::Answer::Yes;
}

JobTemplate MainWindow::shownJob() const
{
    JobTemplate job;
    ConfigImage shown;
    controlsToConfig(*m_client->panel(), shown);
    job.values = ConfigFile::Values::fromImage(shown);
    job.origin = m_origin.text();
    if (!m_soundLoader->loadedPath().isEmpty()) {
        job.sound = m_sound;
        job.soundPath = m_soundLoader->loadedPath();
        job.soundImport = m_soundLoader->loaded();
    }
    return job;
}

bool MainWindow::isBusy() const
{
    return !m_engine.isIdle() || m_job->isRunning();
}

void MainWindow::showSoundName()
{
    const QString path = m_soundLoader->loadedPath();
    m_status->setSound(path.isEmpty() ? QString() : Texts::soundFileStatus(QFileInfo(path).fileName()));
}

void MainWindow::startOperation(const QString &recordName, const std::function<void()> &starter,
                                const std::function<void(OperationRecord &)> &fill)
{
    if (!m_operation->start(recordName, starter, fill) || m_engine.isIdle())
        return;
    m_pace.start();
    m_client->hideProgressCaption();
    // The last result belongs to the operation before.
    m_status->setResult(QString());
    setBusy(true);
}

void MainWindow::setBusy(bool busy)
{
    m_busy->set(busy);
    if (!busy)
        m_client->hideProgressCaption();
}

void MainWindow::cancelTransfer()
{
    if (m_job->isRunning()) {
        m_job->stop();
        return;
    }
    if (m_engine.isIdle())
        return;
    m_driver->cancel();
}

void MainWindow::closePortAndSaveSettings()
{
    m_port.closeAndStore();
    m_fastSetting.store(m_fastAction->isChecked());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A transfer is stopped only when the user agrees; the module then holds
    // what the stop left, and no box of it is shown.
    // The bench's rows likewise, named.
    if (m_bench && !m_bench->runningRows().isEmpty()) {
        if (MessageBoxes::showConfirmation(JobTexts::confirmCloseBench(m_bench->runningRows()),
                                           MessageBoxes::Answer::No)
            != MessageBoxes::Answer::Yes) {
            event->ignore();
            return;
        }
        m_bench->stopAll();
    }
    if (isBusy()) {
        if (MessageBoxes::showConfirmation(Texts::confirmCloseDuringTransfer(m_operation->kind()),
                                           MessageBoxes::Answer::No)
            != MessageBoxes::Answer::Yes) {
            event->ignore();
            return;
        }
        m_closing = true;
        m_job->setQuiet(true);
        m_job->stop();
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
        m_client->setLengthCaption(*caption, m_soundLoader->loadedPath());
        showSoundName();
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

// The values shown are now the file's.
void MainWindow::saveConfigurationFile()
{
    if (const std::optional<QString> path = m_files->save(*m_client->panel())) {
        m_origin.setFile(*path);
        showSource();
    }
}

void MainWindow::loadConfigurationFile()
{
    if (const std::optional<QString> path = m_files->load(*m_client->panel())) {
        m_origin.setFile(*path);
        showSource();
    }
}

void MainWindow::exitProgram()
{
    close();
}

void MainWindow::choosePort()
{
    m_portWatch->forget();
    m_port.choose(*m_portDialog);
}

void MainWindow::readConfiguration()
{
    startOperation(QStringLiteral("read"), [this] { m_engine.startConfigRead(); });
}

void MainWindow::writeConfiguration()
{
    // The image takes the controls even when the write is then dropped.
    controlsToConfig(*m_client->panel(), m_config);
    if (m_engine.isIdle() && !startupValuesAgreed())
        return;
    startOperation(QStringLiteral("write"), [this] { m_engine.startConfigWrite(); },
                   [this](OperationRecord &line) { line.configBefore = m_log.record().moduleConfiguration(); });
}

void MainWindow::uploadSound()
{
    // The question names what goes, a cut and a (nearly) silent sound on
    // lines of their own; with nothing loaded or a sound no one would hear,
    // No is the default.
    const QString loadedPath = m_soundLoader->loadedPath();
    const bool nothingLoaded = loadedPath.isEmpty();
    const SoundImportResult &loaded = m_soundLoader->loaded();
    const QString question = nothingLoaded ? Texts::confirmSilenceUpload()
                                           : Texts::confirmSoundUpload(loadedPath, loaded, QLocale());
    const bool risky = nothingLoaded || loaded.nearlySilent();
    if (MessageBoxes::showConfirmation(question, risky ? MessageBoxes::Answer::No : MessageBoxes::Answer::Yes)
        != MessageBoxes::Answer::Yes)
        return;
    startOperation(
        QStringLiteral("upload"),
        [this] {
            m_uploadSound = m_sound;
            m_engine.startSoundUpload();
        },
        [this](OperationRecord &line) {
            if (m_soundLoader->loadedPath().isEmpty())
                return;
            const SoundImportResult &loaded = m_soundLoader->loaded();
            line.soundFile = m_soundLoader->loadedPath();
            line.soundSha256 = loaded.sha256;
            line.soundSamples = loaded.uploadedSamples;
            line.soundSeconds = loaded.uploadedSeconds;
        });
}

void MainWindow::testSound()
{
    if (!m_operation->start(QStringLiteral("test-sound"), [this] { m_engine.testSound(); }))
        return;
    // Nothing is awaited, so nothing else would tell that the frame went nowhere.
    const bool lost = m_port.session().wasLost();
    if (m_log.record().pending())
        m_log.end(lost ? QStringLiteral("port_lost") : QStringLiteral("done"));
    if (lost) {
        MessageBoxes::showWarning(Texts::portLost(m_port.label(), m_port.channel().device()));
        return;
    }
    // The module does not answer it: the status line is the only sign it went.
    m_status->showResult(m_port.session().isOpen() ? Texts::soundTestSent() : m_port.statusText());
}

void MainWindow::showAbout()
{
    // The version as every program of the package prints it.
    MessageBoxes::showPlain(tr("verze %1").arg(QStringLiteral(NAVELO_VERSION)) + QStringLiteral("\n\n") + tr(
        "Navelo CFG nastavuje modul přejezdové signalizace KV8 po sériové lince RS232: "
        "zjistí verzi modulu, načte a uloží časy předzvánění, poklesu závor a resetu "
        "signalizace i obě volby, nahraje do modulu zvukový záznam ze souboru WAV "
        "a spustí test zvuku.\n\n© 2026 Navelo"));
}

void MainWindow::queryVersion()
{
    startOperation(QStringLiteral("version"), [this] { m_engine.startVersionQuery(); });
}

void MainWindow::chooseTrace()
{
    m_trace->choose();
}

void MainWindow::chooseLog()
{
    m_logAction->setChecked(m_log.choose(this));
}

void MainWindow::programModule()
{
    if (isBusy() || !startupValuesAgreed())
        return;
    JobTemplate job = m_template ? *m_template : shownJob();
    job.soundTest = m_soundTestAction->isChecked();
    // One question names all that goes; Enter starts it.
    const QString question = JobTexts::confirmProgram(m_port.label(), job.values, job.soundPath,
                                                      job.soundImport.uploadedSeconds, job.soundTest, QLocale());
    if (MessageBoxes::showConfirmation(question) != MessageBoxes::Answer::Yes)
        return;
    m_job->start(job, m_fastAction->isChecked());
}

// The bench takes every port, the window's own too, until it closes.
void MainWindow::openBench()
{
    if (m_bench) {
        m_bench->raise();
        m_bench->activateWindow();
        return;
    }
    if (isBusy() || !startupValuesAgreed())
        return;
    JobTemplate job = m_template ? *m_template : shownJob();
    job.soundTest = m_soundTestAction->isChecked();
    QList<PortEntry> ports = m_port.ports()->ports();
    const QString own = m_port.device();
    const bool listed = std::any_of(ports.cbegin(), ports.cend(),
                                    [&own](const PortEntry &p) { return entryMatches(p, own); });
    if (!listed && !own.isEmpty()) {
        PortEntry entry;
        entry.systemName = m_port.label();
        entry.path = own;
        ports.prepend(entry);
    }
    const int number = m_port.session().portNumber();
    m_port.session().close();
    m_status->setPort(JobTexts::portLent(m_port.label()));
    m_bench = new BenchWindow(ports, job, m_fastAction->isChecked(), m_log, this);
    connect(m_bench, &QObject::destroyed, this, [this, number] {
        if (!m_closing)
            runGuarded([this, number] { m_port.openOrWarn(number); });
    });
    m_bench->show();
}

void MainWindow::jobFinished(const JobResult &result)
{
    setBusy(false);
    m_status->setModuleValues(QString());
    // The last result is the job's own line.
    m_status->setResult(QString());
    Q_UNUSED(result)
}

void MainWindow::useAsTemplate()
{
    if (!startupValuesAgreed())
        return;
    setTemplate(shownJob());
}

void MainWindow::clearTemplate()
{
    setTemplate(std::nullopt);
}

// While a template is set its values stay on the panel, and nothing that
// would change them there is on.
void MainWindow::setTemplate(std::optional<JobTemplate> job)
{
    m_template = std::move(job);
    const bool locked = m_template.has_value();
    m_client->panel()->setLocked(locked);
    for (QObject *item : std::as_const(m_templateLocked))
        qobject_cast<QAction *>(item)->setEnabled(!locked);
    m_clearTemplateAction->setEnabled(locked);
    if (locked) {
        ConfigImage values;
        controlsToConfig(m_template->values, values);
        configToControls(values, *m_client->panel());
    }
    m_status->setModuleValues(QString());
    showSource();
}

void MainWindow::compareWithTemplate()
{
    m_status->setModuleValues(JobTexts::moduleValues(ConfigFile::Values::fromImage(m_config), m_template->values));
}

// The bar keeps the module tool's measure from address 0; the caption beside
// it counts the operation's own items, and the time left once a few are done.
void MainWindow::showProgress(int percent)
{
    m_client->setProgress(percent);
    if (m_engine.isIdle())
        return;
    m_client->setProgressCaption(m_pace.caption(m_engine.answeredShare()));
}

void MainWindow::versionQueryStarted()
{
    m_client->setVersionCaption(Texts::versionUnknown());
    m_status->setFirmware(QString());
}

void MainWindow::versionReceived(std::uint8_t version)
{
    const QString caption = Texts::versionCaption(version);
    m_client->setVersionCaption(caption);
    m_log.record().setFirmware(caption);
    m_status->setFirmware(Texts::firmwareStatus(caption));
    m_status->showResult(Texts::versionSummary());
    // An answered query reports no outcome: it and its line end here.
    setBusy(false);
    if (m_log.record().pending())
        m_log.end(QStringLiteral("done"));
}

// A template's values stay; the module's are shown beside them.
void MainWindow::configurationReceived()
{
    if (m_template) {
        compareWithTemplate();
        return;
    }
    configToControls(m_config, *m_client->panel());
    m_origin.setModule(m_log.record().firmware());
    showSource();
}

void MainWindow::operationEnded(TransferOutcome outcome)
{
    setBusy(false);
    // The record never carries a firmware this module did not tell.
    if (outcome == TransferOutcome::VersionUnanswered)
        m_log.record().setFirmware(QString());
    QString summary = Texts::outcomeSummary(outcome, m_port.label(), m_port.device());
    // The controls' ranges brought such times in; the module's own values are said.
    if (const QList<ClampedValue> clamped = ClampedValue::in(m_config);
        outcome == TransferOutcome::ConfigRead && !clamped.isEmpty())
        summary += QStringLiteral(". ") + Texts::clampedStatus(clamped);
    m_status->showResult(summary);
    QString portProblem;
    if (m_port.wasLostAtCommand() || m_port.session().wasLost())
        portProblem = Texts::portLost(m_port.label(), m_port.channel().device());
    else if (!m_port.session().isOpen() && outcome != TransferOutcome::VersionUnanswered)
        portProblem = m_port.statusText();  // an unanswered version query stays silent, as always
    QString text = OutcomeBox::text(outcome, m_operation->kind(), m_engine.lastFailure(), m_config, portProblem);
    const bool recorded = m_log.endOperation(outcome, m_config, m_port.session().wasLost(), &text);
    m_port.clearLostAtCommand();
    if (text.isEmpty() || m_closing)
        return;
    if (isFailure(outcome) || !recorded)
        MessageBoxes::showWarning(text);
    else
        MessageBoxes::showInformation(text);
}
