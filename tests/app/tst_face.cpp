// The window's face on a 1366×768 screen at QT_SCALE_FACTOR 1, 1.5 and 2, in
// Czech and in English: every text whole, every value whole in its field,
// the window on the screen and never cut; at scale 1 also the keys (access
// letters, shortcuts, Tab order), the ranges of the time fields, Qt's own
// texts in the user's language and box titles that are not cut. CTest runs
// it once per language and scale; NAVELO_TEST_LANGUAGE tells it which texts
// to expect.

#include "Language.h"
#include "MainWindow.h"
#include "MessageBoxes.h"
#include "ModalWatcher.h"
#include "PortDialog.h"
#include "Program.h"
#include "PseudoTerminal.h"
#include "SettingsDir.h"
#include "SpinEdit.h"
#include "TablePorts.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QtTest>

#include <memory>

namespace {

// The access letter of a caption, lower case; none when it has none.
QChar accessLetter(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption[i + 1].toLower();
    }
    return QChar();
}

// Whether `w` lies whole inside `area`, both in `client`'s coordinates.
bool inside(const QWidget *w, const QWidget *client)
{
    return client->rect().contains(QRect(w->mapTo(client, QPoint(0, 0)), w->size()));
}

} // namespace

class TestFace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void windowOnScreen();
    void textsWhole();
    void nothingCutAtMinimumSize();
    void accessLetters();
    void shortcuts();
    void tabOrder();
    void ranges_data();
    void ranges();
    void qtTexts();
    void fileDialogsOnScreen_data();
    void fileDialogsOnScreen();
    void boxTitlesWhole_data();
    void boxTitlesWhole();

private:
    std::unique_ptr<MainWindow> start();
    bool scaleOne() const { return qFuzzyCompare(m_scale, 1.0); }

    bool m_english = false;
    double m_scale = 1;
    std::unique_ptr<Pty> m_pty;
    std::unique_ptr<SettingsDir> m_settings;
};

void TestFace::initTestCase()
{
    const QByteArray expected = qgetenv("NAVELO_TEST_LANGUAGE");
    QVERIFY2(expected == "cs" || expected == "en", "run through CTest, which sets NAVELO_TEST_LANGUAGE");
    m_english = expected == "en";
    m_scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1.0;
    QCOMPARE(Language::installForSystem(), m_english);
    setUpApplication();
    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    // The screen as the platform was told: 1366×768 pixels, to a pixel's rounding.
    QVERIFY(qAbs(screen->geometry().width() * m_scale - 1366) <= 1.5);
    QVERIFY(qAbs(screen->geometry().height() * m_scale - 768) <= 1.5);
}

void TestFace::cleanup()
{
    m_settings.reset();
    m_pty.reset();
    qunsetenv("XDG_CONFIG_HOME");
}

// With a port that opens, so that no warning comes first.
std::unique_ptr<MainWindow> TestFace::start()
{
    m_pty = std::make_unique<Pty>();
    m_settings = std::make_unique<SettingsDir>(QByteArray("[Options]\nCOMserial=1\n"),
                                               QMap<int, QString>{{1, m_pty->slavePath()}});
    auto window = std::make_unique<MainWindow>(nullptr, std::make_shared<TablePorts>());
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

void TestFace::windowOnScreen()
{
    auto window = start();
    QVERIFY(window);
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y())
                                                  .arg(frame.width()).arg(frame.height())));
    const QRect designed(QPoint(MainWindow::DesignLeft, MainWindow::DesignTop), frame.size());
    if (area.contains(designed)) {
        QCOMPARE(frame.topLeft(), designed.topLeft());
    } else {
        // Centred in the screen's available area.
        QVERIFY(qAbs(frame.center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(frame.center().y() - area.center().y()) <= 1);
    }
    // Below the controls, the status line.
    QVERIFY(window->statusBar()->isVisible());
    QVERIFY(window->statusBar()->geometry().top() >= window->centralWidget()->geometry().bottom());
}

void TestFace::textsWhole()
{
    auto window = start();
    QVERIFY(window);
    QWidget *client = window->centralWidget();
    int checked = 0;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window.get()) || w->isWindow())
            continue;
        const QString name = w->objectName();
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty()) {
            QVERIFY2(label->width() >= label->sizeHint().width() && label->height() >= label->sizeHint().height(),
                     qPrintable(name));
            ++checked;
        } else if (auto *button = qobject_cast<QAbstractButton *>(w); button && client->isAncestorOf(w)) {
            const int text = button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&')));
            QVERIFY2(button->width() >= button->sizeHint().width() || button->width() >= text + 16, qPrintable(name));
            ++checked;
        } else if (auto *field = qobject_cast<SpinEdit *>(w)) {
            // The widest value whole, beside the arrows.
            const QLineEdit *edit = field->findChild<QLineEdit *>();
            const int widest = edit->fontMetrics().horizontalAdvance(QString::number(field->maximum()));
            QVERIFY2(edit->width() >= widest + 2, qPrintable(name));
            QVERIFY2(field->width() >= field->sizeHint().width(), qPrintable(name));
            ++checked;
        }
        if (client->isAncestorOf(w))
            QVERIFY2(inside(w, client), qPrintable(name));
    }
    QVERIFY(checked >= 12);
}

// Made as small as it goes, the window still shows every control whole,
// also those of a transfer.
void TestFace::nothingCutAtMinimumSize()
{
    auto window = start();
    QVERIFY(window);
    window->resize(1, 1);
    QTRY_VERIFY(window->size() == window->minimumSize());
    QWidget *client = window->centralWidget();
    for (QWidget *w : client->findChildren<QWidget *>()) {
        if (w->parentWidget() && w->inherits("QLineEdit"))
            continue;
        if (w->inherits("ConfigPanel"))
            continue;
        QVERIFY2(inside(w, client), qPrintable(w->objectName()));
    }
    QVERIFY(window->statusBar()->isVisible());
}

void TestFace::accessLetters()
{
    if (!scaleOne())
        QSKIP("the same at every scale");
    auto window = start();
    QVERIFY(window);
    QList<QChar> menus;
    for (QAction *top : window->menuBar()->actions()) {
        const QChar letter = accessLetter(top->text());
        QVERIFY2(!letter.isNull(), qPrintable(top->text()));
        QVERIFY2(!menus.contains(letter), qPrintable(top->text()));
        menus << letter;
        QList<QChar> items;
        for (QAction *item : top->menu()->actions()) {
            if (item->isSeparator())
                continue;
            const QChar itemLetter = accessLetter(item->text());
            QVERIFY2(!itemLetter.isNull(), qPrintable(item->text()));
            QVERIFY2(!items.contains(itemLetter), qPrintable(item->text()));
            items << itemLetter;
        }
    }
    QCOMPARE(menus.size(), 3);
}

void TestFace::shortcuts()
{
    if (!scaleOne())
        QSKIP("the same at every scale");
    auto window = start();
    QVERIFY(window);
    const QList<QPair<QKeySequence, QString>> keys = {
        {window->findChild<QPushButton *>(QStringLiteral("BTtest1"))->shortcut(), QStringLiteral("Test comm.")},
        {window->findChild<QAction *>(QStringLiteral("Nastdatazmodulu1"))->shortcut(), QStringLiteral("read")},
        {window->findChild<QAction *>(QStringLiteral("Uloitdatadomodulu1"))->shortcut(), QStringLiteral("write")},
        {window->findChild<QAction *>(QStringLiteral("Nast1"))->shortcut(), QStringLiteral("load sound")},
        {window->findChild<QAction *>(QStringLiteral("Uloitzvukovzznam1"))->shortcut(), QStringLiteral("upload")},
    };
    QList<QKeySequence> standard;
    for (int k = QKeySequence::HelpContents; k <= QKeySequence::Backspace; ++k)
        standard << QKeySequence::keyBindings(QKeySequence::StandardKey(k));
    QList<QKeySequence> seen;
    for (const auto &[key, what] : keys) {
        QVERIFY2(!key.isEmpty(), qPrintable(what));
        QVERIFY2(!standard.contains(key), qPrintable(what + QLatin1Char(' ') + key.toString()));
        QVERIFY2(!seen.contains(key), qPrintable(what));
        seen << key;
    }
    // The button's key is shown, as the menu shows its items'.
    auto *versionButton = window->findChild<QPushButton *>(QStringLiteral("BTtest1"));
    QVERIFY2(versionButton->toolTip().endsWith(QStringLiteral("(F6)")), qPrintable(versionButton->toolTip()));
    // A key starts its command: F6 asks for the version.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F6);
    QTRY_VERIFY(!window->engine().isIdle() || m_pty->readAvailable().contains("@G0000*"));
}

void TestFace::tabOrder()
{
    if (!scaleOne())
        QSKIP("the same at every scale");
    auto window = start();
    QVERIFY(window);
    QList<QWidget *> chain;
    QWidget *first = window->findChild<QWidget *>(QStringLiteral("SEpredzvaneni"));
    QWidget *w = first;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window.get()) && !w->inherits("QLineEdit"))
            chain << w;
        w = w->nextInFocusChain();
    } while (w != first);
    QStringList names;
    for (QWidget *c : chain)
        names << c->objectName();
    // Top to bottom, left to right, as the controls stand.
    QCOMPARE(names, (QStringList{"SEpredzvaneni", "CBmechanika", "SEpoklesCas", "CBpolovinaDIR", "SEreset1",
                                 "BTtest1", "BTprogram1"}));
}

void TestFace::ranges_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("note");     // Czech; English from the same row below

    QTest::newRow("300 s reset") << "SEreset1" << "300" << 200 << "10 až 200"
                                 << "čas resetu signalizace: 300 je mimo rozsah 10 až 200, platí 200";
    QTest::newRow("0 s barrier") << "SEpoklesCas" << "0" << 1 << "1 až 20"
                                 << "čas poklesu závor: 0 je mimo rozsah 1 až 20, platí 1";
    QTest::newRow("in range") << "SEpredzvaneni" << "12" << 12 << "3 až 40" << QString();
}

// The clamping stays as it was; the field's range is in its tooltip, and a
// value brought into it is told in the status line.
void TestFace::ranges()
{
    if (!scaleOne() || m_english)
        QSKIP("Czech texts, at scale 1");
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, value);
    QFETCH(QString, range);
    QFETCH(QString, note);
    auto window = start();
    QVERIFY(window);
    auto *edit = window->findChild<SpinEdit *>(field);
    QCOMPARE(edit->toolTip(), QStringLiteral("rozsah %1 s").arg(range));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->currentValue(), value);
    window->findChild<QWidget *>(QStringLiteral("BTtest1"))->setFocus();
    QCOMPARE(edit->text(), QString::number(value));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("LBresult"))->text(), note);
}

// Qt's own texts follow the language: the boxes' buttons and the file dialog's.
void TestFace::qtTexts()
{
    if (!scaleOne())
        QSKIP("the same at every scale");
    QString yes;
    QString no;
    ModalWatcher watcher({[&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        yes = box->button(QMessageBox::Yes)->text();
        no = box->button(QMessageBox::No)->text();
        Answers::PressEscape(w);
    }});
    MessageBoxes::showConfirmation(QStringLiteral("?"));
    QCOMPARE(yes, m_english ? QStringLiteral("&Yes") : QStringLiteral("&Ano"));
    QCOMPARE(no, m_english ? QStringLiteral("&No") : QStringLiteral("&Ne"));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(),
             m_english ? QStringLiteral("Cancel") : QStringLiteral("Zrušit"));

    // The port dialog's buttons are the platform's, as the boxes' are; its
    // title is the module tool's own and stays.
    PortDialog ports([](int) { return QString(); });
    QCOMPARE(ports.windowTitle(), QStringLiteral("COM port"));
    QCOMPARE(ports.findChild<QPushButton *>("CancelBtn")->text(),
             m_english ? QStringLiteral("Cancel") : QStringLiteral("Zrušit"));
    QCOMPARE(ports.findChild<QPushButton *>("OKBtn")->text(), QStringLiteral("OK"));
}

void TestFace::fileDialogsOnScreen_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("sound file") << QStringLiteral("Nast1");
    QTest::newRow("configuration, load") << QStringLiteral("Nastkonfiguracizesouboru1");
    QTest::newRow("configuration, save") << QStringLiteral("Uloitkonfiguracidosouboru1");
    QTest::newRow("line trace") << QStringLiteral("Zaznamkomunikace1");
    QTest::newRow("record of operations") << QStringLiteral("Zaznamoperaci1");
}

// A file dialog fits the screen, its buttons and its last row included.
void TestFace::fileDialogsOnScreen()
{
    QFETCH(QString, command);
    auto window = start();
    QVERIFY(window);
    QRect frame;
    QRect cancel;
    QRect area;
    ModalWatcher watcher({[&](QWidget *w) {
        frame = w->frameGeometry();
        area = w->screen()->availableGeometry();
        if (auto *buttons = w->findChild<QDialogButtonBox *>()) {
            const QWidget *button = buttons->button(QDialogButtonBox::Cancel);
            cancel = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        }
        Answers::PressEscape(w);
    }});
    window->findChild<QAction *>(command)->trigger();
    QCOMPARE(watcher.modalsSeen, 1);
    QVERIFY(!cancel.isEmpty());
    const auto text = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(area.contains(frame), qPrintable(text(frame) + QStringLiteral(" on ") + text(area)));
    QVERIFY2(area.contains(cancel), qPrintable(text(cancel) + QStringLiteral(" on ") + text(area)));
}

void TestFace::boxTitlesWhole_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("warning") << 0;
    QTest::newRow("information") << 1;
    QTest::newRow("confirmation") << 2;
}

// A box with a short text is still wide enough for its whole title and the
// title bar's buttons.
void TestFace::boxTitlesWhole()
{
    QFETCH(int, kind);
    QString title;
    int width = 0;
    ModalWatcher watcher({[&](QWidget *w) {
        title = w->windowTitle();
        width = w->width();
        Answers::PressEscape(w);
    }});
    const QString text = QStringLiteral("OK");
    if (kind == 0)
        MessageBoxes::showWarning(text);
    else if (kind == 1)
        MessageBoxes::showInformation(text);
    else
        MessageBoxes::showConfirmation(text);
    QFont bold = QApplication::font();
    bold.setBold(true);
    // Room for an icon and three title bar buttons of about 30 pixels each.
    QVERIFY2(width >= QFontMetrics(bold).horizontalAdvance(title) + 120, qPrintable(title));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestFace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_face.moc"
