/*
 * Builds the main window and connects it to the transfer engine. Menu and button handlers only
 * start an operation; a timer then drives the engine through Tick(), and the engine answers
 * through the view methods near the end, which change the controls or open a box. The
 * configuration travels between the controls and the image in the shared AppState, which also
 * holds the sound image, the channel and the port number. Handlers run inside RunGuarded(), so an
 * exception such as the one in Loaddata() is thrown to there.
 */
#include "naveloMain.h"

#include "AppState.h"
#include "ConfigMapping.h"
#include "DLGsetComm1.h"
#include "HandlerGuard.h"
#include "MessageBoxes.h"
#include "PlatformError.h"
#include "SettingsFile.h"
#include "SpinEdit.h"
#include "WavImport.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

// Set by the constructor and cleared by the destructor, so it is null while no form exists.
TMainForm1 *MainForm1 = nullptr;

namespace {

// About 14 ticks a second, the pace at which the engine is driven.
constexpr int TickIntervalMs = 70;
const char *const DesignSizeProperty = "designSize";

// Labels size themselves to their text, never below their design size, so
// that a wider substitute of the design font does not cut the text.
void fitToText(QWidget *widget)
{
    // expandedTo() takes the larger value in each direction: a design of 100 by 13 with a hint of
    // 120 by 12 gives 120 by 13.
    const QSize design = widget->property(DesignSizeProperty).toSize();
    widget->resize(design.expandedTo(widget->sizeHint()));
}

// Returns the widget with its own type, so creating, naming and placing it fit in one expression.
template <typename Widget>
Widget *place(Widget *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// The design size is kept as a property because the widget's current size may already have grown;
// later captions are measured against the property.
QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top,
              int width, int height)
{
    auto *l = place(new QLabel(text, parent), name, left, top, width, height);
    l->setProperty(DesignSizeProperty, QSize(width, height));
    fitToText(l);
    return l;
}

// Fitting starts from the design size again, so after a long text a shorter one shrinks the label
// back, but not below its design.
void setCaption(QLabel *l, const QString &text)
{
    l->setText(text);
    fitToText(l);
}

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

} // namespace

// The engine receives the form as its view before the controls are made, so nothing may drive it
// until createControls() has run.
TMainForm1::TMainForm1(AppState &state, QWidget *parent)
    : QMainWindow(parent),
      m_state(state),
      m_engine(state.channel, *this, state.configImage, state.soundImage)
{
    MainForm1 = this;
    setObjectName(QStringLiteral("MainForm1"));
    setWindowTitle(QStringLiteral("Přejezdová signalizace KV8- konfig"));

    // Must come before FormCreate(), which copies the configuration into these controls.
    createControls();
    createMenu();

    // Outer size as designed: without a known frame the window gets the whole
    // size; fitOuterSize takes the frame off once the window system has one.
    move(DesignLeft, DesignTop);
    resize(DesignWidth, DesignHeight);

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist: opening it then gives the program's own warning.
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    const QStringList filters = {QStringLiteral("WAV files  22050Hz, 8bit,Mono (*.wav)"),
                                 QStringLiteral("All files  (*.*)")};
    OpenDialog1->setNameFilters(filters);
    // Qt folds the double blanks of the filter captions; the list of file
    // types shows them as the module's tool always has.
    if (auto *types = OpenDialog1->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
        // Bounded by both lists, so a box with fewer entries than there are filters is not written
        // past its end.
        for (int i = 0; i < filters.size() && i < types->count(); ++i)
            types->setItemText(i, filters.at(i));
    }
    OpenDialog1->setDefaultSuffix(QStringLiteral("wav"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(TickIntervalMs);
    // Qt's default coarse timer may be off by 5 percent, which is 3.5 ms at this interval.
    Timer1->setTimerType(Qt::PreciseTimer);
    // The tick runs from the event queue, not inside the timer's own event:
    // Qt never delivers a timer's event again while it is still being
    // handled, and the message boxes shown from a tick need ticks to go on
    // running underneath them.
    connect(Timer1, &QTimer::timeout, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { RunGuarded([this] { Timer1Timer(); }); }, Qt::QueuedConnection);
    });
    // Started before FormCreate(), so that ticks already run under the warning it shows when the
    // port does not open.
    Timer1->start();

    RunGuarded([this] { FormCreate(); });
}

TMainForm1::~TMainForm1()
{
    Timer1->stop();
    // A form made later may have taken the pointer over; it is cleared only if it still names this
    // one.
    if (MainForm1 == this)
        MainForm1 = nullptr;
}

void TMainForm1::createControls()
{
    // The controls are children of this widget, so their coordinates count from below the menu
    // bar, not from the window's corner.
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setCentralWidget(client);

    LBbar1 = label(client, "LBbar1", QStringLiteral("přenos dat"), 304, 104, 51, 13);
    LBbar1->hide();

    // Built without label(), which would fit the size before the larger font is set. Here the font
    // comes first, and fitToText() then measures the text in it.
    LBverze1 = place(new QLabel(QStringLiteral("??"), client), "LBverze1", 112, 116, 18, 20);
    LBverze1->setFont(QFont(QStringLiteral("MS Sans Serif"), 12));
    LBverze1->setProperty(DesignSizeProperty, QSize(18, 20));
    fitToText(LBverze1);

    Label1 = label(client, "Label1", QStringLiteral("[s]  čas  předzvánění"), 64, 16, 100, 13);
    Label2 = label(client, "Label2", QStringLiteral("[s]  čas  poklesu závor"), 64, 48, 106, 13);
    LBdelka = label(client, "LBdelka", QStringLiteral("-"), 248, 64, 3, 13);
    Label6 = label(client, "Label6", QStringLiteral("[s]  čas resetu signalizace"), 64, 80, 121, 13);
    // Hints are off in this window; the texts stay for assistive technology.
    Label6->setAccessibleDescription(QStringLiteral("čas uvedení signalizace do klidu"));

    BTtest1 = place(new QPushButton(QStringLiteral("Test comm."), client), "BTtest1", 16, 112, 89, 25);

    PBar1 = place(new QProgressBar(client), "PBar1", 272, 120, 145, 17);
    PBar1->setRange(0, 100);
    PBar1->setValue(45);
    PBar1->setTextVisible(false);
    PBar1->hide();

    CBmechanika = place(new QCheckBox(QStringLiteral("mechanické závory, var. zvuk"), client),
                        "CBmechanika", 248, 16, 169, 17);
    CBmechanika->setProperty(DesignSizeProperty, QSize(169, 17));
    fitToText(CBmechanika);
    CBmechanika->setAccessibleDescription(QStringLiteral("aktivace proměnné periody zvuku"));

    SEpredzvaneni = place(new SpinEdit(3, 40, client), "SEpredzvaneni", 16, 8, 41, 22);
    // The values given to the three time fields here are only initial; FormCreate() follows with
    // those of the startup configuration.
    SEpredzvaneni->setValue(5);
    SEpoklesCas = place(new SpinEdit(1, 20, client), "SEpoklesCas", 16, 40, 41, 22);
    SEpoklesCas->setValue(3);
    SEreset1 = place(new SpinEdit(10, 200, client), "SEreset1", 16, 72, 41, 22);
    SEreset1->setValue(40);

    CBpolovinaDIR = place(new QCheckBox(QStringLiteral("poloaut. řízení, (zhlaví)"), client),
                          "CBpolovinaDIR", 248, 48, 169, 17);
    CBpolovinaDIR->setProperty(DesignSizeProperty, QSize(169, 17));
    fitToText(CBpolovinaDIR);
    CBpolovinaDIR->setAccessibleDescription(QStringLiteral("aktivace proměnné periody zvuku"));

    // The captions have no shortcut letter, so the buddy mainly lets assistive technology name
    // each field by its label.
    Label1->setBuddy(SEpredzvaneni);
    Label2->setBuddy(SEpoklesCas);
    Label6->setBuddy(SEreset1);

    // Each call puts its second widget after its first, so the calls have to follow the chain from
    // its start. The resulting order differs from that of creation.
    setTabOrder(BTtest1, CBmechanika);
    setTabOrder(CBmechanika, SEpredzvaneni);
    setTabOrder(SEpredzvaneni, SEpoklesCas);
    setTabOrder(SEpoklesCas, SEreset1);
    setTabOrder(SEreset1, CBpolovinaDIR);
    BTtest1->setFocus();

    connect(BTtest1, &QPushButton::clicked, this, [this] { RunGuarded([this] { BTtest1Click(); }); });
}

void TMainForm1::createMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    File1 = MainMenu1->addMenu(QStringLiteral("Soubor       "));
    File1->setObjectName(QStringLiteral("File1"));
    Nast1 = item(File1, "Nast1", QStringLiteral("Načíst zvuková data"));
    N2 = separator(File1, "N2");
    Exit1 = item(File1, "Exit1", QStringLiteral("Exit"));

    Transfer1 = MainMenu1->addMenu(QStringLiteral("Přenos       "));
    Transfer1->setObjectName(QStringLiteral("Transfer1"));
    KomunikaceRS2321 = item(Transfer1, "KomunikaceRS2321", QStringLiteral("Nastavení RS232"));
    N3 = separator(Transfer1, "N3");
    Nastdatazmodulu1 = item(Transfer1, "Nastdatazmodulu1", QStringLiteral("Načíst data z modulu"));
    Uloitdatadomodulu1 = item(Transfer1, "Uloitdatadomodulu1", QStringLiteral("Uložit data do modulu"));
    N4 = separator(Transfer1, "N4");
    Uloitzvukovzznam1 = item(Transfer1, "Uloitzvukovzznam1", QStringLiteral("Uložit zvukový záznam"));
    Testzvuku1 = item(Transfer1, "Testzvuku1", QStringLiteral("Test zvuku"));

    Info1 = MainMenu1->addMenu(QStringLiteral("Info    "));
    Info1->setObjectName(QStringLiteral("Info1"));
    Oprogramu1 = item(Info1, "Oprogramu1", QStringLiteral("O programu"));

    // One place connects the menu commands, so that each handler bound here runs inside
    // RunGuarded(). The member pointer is captured by value, since bind has returned by the time
    // an item is chosen.
    const auto bind = [this](QAction *action, void (TMainForm1::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    };
    bind(Nast1, &TMainForm1::Loaddata);
    bind(Exit1, &TMainForm1::Exit1Click);
    bind(KomunikaceRS2321, &TMainForm1::KonfiguraceRS2321Click);
    bind(Nastdatazmodulu1, &TMainForm1::ReadData1Click);
    bind(Uloitdatadomodulu1, &TMainForm1::UlozitData1Click);
    bind(Uloitzvukovzznam1, &TMainForm1::Uloitzvukovzznam1Click);
    bind(Testzvuku1, &TMainForm1::Testzvuku1Click);
    bind(Oprogramu1, &TMainForm1::Oprogramu1Click);
}

// Prepares the state in order of dependence: the port number, both images, the controls filled
// from the configuration image, and the port last. A warning box about the port therefore appears
// over a form that already shows its values.
void TMainForm1::FormCreate()
{
    m_state.PortNumber = 1;
    // Zero means that no number is stored, and port 1 stays in use.
    const int stored = SettingsFile().readPortNumber();
    if (stored != 0)
        m_state.PortNumber = stored;
    m_state.configImage.setStartupContents();
    m_state.soundImage.fillSilence();
    ConfigToControls(m_state.configImage, *this);
    if (!m_state.channel.OpenComPort(m_state.PortNumber))
        MessageBoxes::ShowWarning(OpenFailedText(m_state.PortNumber));
}

void TMainForm1::FormClose()
{
    // The port is closed before the settings are written, so that a failing write cannot leave it
    // open.
    if (m_state.channel.PortHandle() != SerialChannel::InvalidHandle)
        m_state.channel.ClosePort();
    // The number last chosen is stored, whether or not that port could be opened.
    SettingsFile().writePortNumber(m_state.PortNumber);
}

void TMainForm1::closeEvent(QCloseEvent *event)
{
    // A settings file that cannot be written is reported, and the program
    // still ends: the user asked to close, and the port is closed by then.
    RunGuarded([this] { FormClose(); });
    // No transfer goes on, and no box of one opens, once the window is gone.
    Timer1->stop();
    // Accepted whatever FormClose() met, so the window does close.
    event->accept();
}

void TMainForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    fitOuterSize();
}

void TMainForm1::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // Some window managers report the frame only after the first mapping.
    fitOuterSize();
}

void TMainForm1::fitOuterSize()
{
    // The correction is made once, so a size the user sets later is kept. Before the native window
    // exists there is no frame to ask about.
    if (m_outerSizeFitted || !windowHandle())
        return;
    const QMargins frame = windowHandle()->frameMargins();
    // Empty margins are taken as "frame not known yet". The flag stays false, and the next show or
    // move event tries again.
    if (frame.isNull())
        return;
    // Set before the resize, so that an event caused by it finds the work done.
    m_outerSizeFitted = true;
    // With a frame of 4 pixels at the left, right and bottom and 30 at the top, the client size
    // becomes 8 narrower and 34 lower than the design.
    resize(DesignWidth - frame.left() - frame.right(), DesignHeight - frame.top() - frame.bottom());
}

void TMainForm1::Timer1Timer()
{
    m_engine.Tick();
}

void TMainForm1::Loaddata()
{
    if (!m_lastWavName.isEmpty())
        OpenDialog1->selectFile(m_lastWavName);
    if (OpenDialog1->exec() != QDialog::Accepted)
        return;
    const QStringList chosen = OpenDialog1->selectedFiles();
    if (chosen.isEmpty())
        return;
    // Remembered before the file is tried, so the next dialog offers it again even if it could not
    // be read.
    m_lastWavName = chosen.first();
    // Used only in the warnings, which show the full path with the system's separators; the file
    // is opened by the name the dialog gave.
    const QString path = QDir::toNativeSeparators(QFileInfo(m_lastWavName).absoluteFilePath());

    QFile file(m_lastWavName);
    // A folder is no file to read, as on Windows, where opening one fails.
    if (QFileInfo(m_lastWavName).isDir() || !file.open(QIODevice::ReadOnly)) {
        MessageBoxes::ShowWarning(QStringLiteral("Chyba otevreni souboru  dat") + path);
        return;
    }
    // The samples go into the sound image in memory. Sending them to the module is a separate
    // command, Uloitzvukovzznam1Click().
    const WavImportResult result = ImportWav(file, m_state.soundImage);
    file.close();

    switch (result.status) {
    case WavImportResult::Loaded:
        // Only a successful import changes the length shown; after the other results the previous
        // caption stays.
        setCaption(LBdelka, LengthCaption(result.finalIndex, QLocale()));
        break;
    case WavImportResult::UnknownFormat:
        MessageBoxes::ShowWarning(QStringLiteral("Neznámý format dat ! ") + path);
        break;
    case WavImportResult::ReadFailed:
        // Leaves through the handler to the RunGuarded() that bind put around it. The file has
        // been closed by then.
        throw PlatformError(result.errorMessage);
    }
}

void TMainForm1::Exit1Click()
{
    // Goes through closeEvent(), so the menu item stores the port number and stops the timer just
    // as closing the window does.
    close();
}

void TMainForm1::KonfiguraceRS2321Click()
{
    // The dialog is reached through a global pointer, and without a dialog the command does
    // nothing.
    if (!OKcommDlg)
        return;
    // The dialog is given the number in use. Cancelling returns below before the state or the open
    // port is touched.
    OKcommDlg->PortNumber = m_state.PortNumber;
    if (OKcommDlg->exec() != QDialog::Accepted)
        return;
    m_state.PortNumber = OKcommDlg->PortNumber;
    // Closed first even when the same number was chosen, so accepting the dialog also serves to
    // reopen the current port.
    if (m_state.channel.PortHandle() != SerialChannel::InvalidHandle)
        m_state.channel.ClosePort();
    // After a failure the new number stays in the state with the port closed, and FormClose() will
    // store it.
    if (!m_state.channel.OpenComPort(m_state.PortNumber))
        MessageBoxes::ShowWarning(OpenFailedText(m_state.PortNumber));
}

void TMainForm1::ReadData1Click()
{
    // Returns at once; the reading itself goes on in the timer's ticks, and the values reach the
    // controls through configToControls().
    m_engine.StartConfigRead();
}

void TMainForm1::UlozitData1Click()
{
    // The image takes the controls even when the write is then dropped.
    ControlsToConfig(*this, m_state.configImage);
    m_engine.StartConfigWrite();
}

void TMainForm1::Uloitzvukovzznam1Click()
{
    // Any answer but Yes ends the command before the engine is asked.
    if (MessageBoxes::ShowConfirmation(QStringLiteral("Uložit zvuková data ? ")) != MessageBoxes::Answer::Yes)
        return;
    m_engine.StartSoundUpload();
}

void TMainForm1::Testzvuku1Click()
{
    m_engine.SoundTest();
}

void TMainForm1::Oprogramu1Click()
{
    MessageBoxes::ShowPlain(QStringLiteral(
        "Navelo CFG nastavuje modul přejezdové signalizace KV8 po sériové lince RS232: "
        "zjistí verzi modulu, načte a uloží časy předzvánění, poklesu závor a resetu "
        "signalizace i obě volby, nahraje do modulu zvukový záznam ze souboru WAV "
        "a spustí test zvuku.\n\n© 2026 Navelo"));
}

void TMainForm1::BTtest1Click()
{
    m_engine.StartVersionQuery();
}

void TMainForm1::setProgressPosition(int percent)
{
    // QProgressBar ignores a value outside its range of 0 to 100, so 101 would leave the bar where
    // it was.
    PBar1->setValue(percent);
}

void TMainForm1::setProgressVisible(bool visible)
{
    PBar1->setVisible(visible);
}

bool TMainForm1::progressVisible() const
{
    // The bar's own setting, also while the window itself is not shown.
    return !PBar1->isHidden();
}

void TMainForm1::setBarLabelVisible(bool visible)
{
    LBbar1->setVisible(visible);
}

void TMainForm1::setVersionCaption(const QString &caption)
{
    setCaption(LBverze1, caption);
}

void TMainForm1::configToControls()
{
    // The image is the source here: edits in the controls that were not yet taken by
    // UlozitData1Click() are overwritten.
    ConfigToControls(m_state.configImage, *this);
}

void TMainForm1::showInformation(const QString &text)
{
    MessageBoxes::ShowInformation(text);
}

void TMainForm1::showWarning(const QString &text)
{
    MessageBoxes::ShowWarning(text);
}

// Through these accessors ConfigToControls() and ControlsToConfig() reach the form, so the mapping
// does not touch the widgets themselves.
bool TMainForm1::mechanika() const { return CBmechanika->isChecked(); }
void TMainForm1::setMechanika(bool ticked) { CBmechanika->setChecked(ticked); }
bool TMainForm1::polovinaDir() const { return CBpolovinaDIR->isChecked(); }
void TMainForm1::setPolovinaDir(bool ticked) { CBpolovinaDIR->setChecked(ticked); }
// The three times are whole seconds, as their captions say; converting them for the module is not
// done here.
int TMainForm1::predzvaneni() const { return SEpredzvaneni->Value(); }
void TMainForm1::setPredzvaneni(int seconds) { SEpredzvaneni->setValue(seconds); }
int TMainForm1::poklesCas() const { return SEpoklesCas->Value(); }
void TMainForm1::setPoklesCas(int seconds) { SEpoklesCas->setValue(seconds); }
int TMainForm1::reset() const { return SEreset1->Value(); }
void TMainForm1::setReset(int seconds) { SEreset1->setValue(seconds); }
