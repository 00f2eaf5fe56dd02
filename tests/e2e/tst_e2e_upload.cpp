// A WAV file imported through the open dialog and uploaded into kv8-sim's
// sound memory over a pseudo-terminal, at the real pace of Timer1.

#include "E2eSupport.h"

#include "MainWindow.h"
#include "Program.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QtTest>

using namespace e2e;

namespace {

void putLe(QByteArray &b, quint32 v, int n)
{
    for (int i = 0; i < n; ++i)
        b += char(v >> (8 * i));
}

// 22050 Hz 8-bit mono with the usual 44-byte header; the "t" of "data" is
// the file's 39th byte.
QByteArray WavFile(const QByteArray &samples)
{
    QByteArray w("RIFF");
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

QByteArray Noise(int n)
{
    QByteArray out;
    quint32 x = 12345;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out += char(x >> 16);
    }
    return out;
}

QByteArray Erase(int address)
{
    return Command('E', quint8(address), quint8(address >> 8), quint8(address));
}

} // namespace

class TestE2eUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void wholeSoundUpload_data();
    void wholeSoundUpload();
};

void TestE2eUpload::initTestCase()
{
    setUpApplication();
    QLocale::setDefault(QLocale::c());
}

void TestE2eUpload::wholeSoundUpload_data()
{
    QTest::addColumn<bool>("fast");
    QTest::addColumn<QStringList>("simOptions");
    QTest::newRow("tick pace") << false << QStringList();
    // "Rychlý přenos" on a line where each byte takes its time, with the
    // reply to the 600th frame (a block) lost on the way.
    QTest::newRow("fast, a reply lost in the middle")
        << true << QStringList{QStringLiteral("--baud"), QStringLiteral("9600"), QStringLiteral("--drop"),
                               QStringLiteral("600")};
    // A module that answers every frame 90 ms after it: about 2.6 minutes.
    QTest::newRow("fast, every reply 90 ms late")
        << true << QStringList{QStringLiteral("--baud"), QStringLiteral("9600"), QStringLiteral("--reply-delay-ms"),
                               QStringLiteral("90")};
}

void TestE2eUpload::wholeSoundUpload()
{
    QFETCH(bool, fast);
    QFETCH(QStringList, simOptions);
    // Memory not yet erased holds 0x11, and a block can only clear bits, so
    // a block written without its erase before it would show.
    Kv8Sim sim(QStringList{QStringLiteral("--sound-init"), QStringLiteral("0x11"), QStringLiteral("--flash-and")}
               + simOptions);
    const QString error = sim.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    SettingsDir settings(QByteArray(), {{1, sim.ptyPath()}});
    ModalWatcher watcher;
    std::unique_ptr<MainWindow> program = StartProgram();
    MainWindow &form = *program;
    QCOMPARE(watcher.boxes.size(), 0);
    QVERIFY(program->port().isOpen());

    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("crossing.wav"));
    const QByteArray samples = Noise(28000);
    const QByteArray wav = WavFile(samples);
    QCOMPARE(wav.size(), 44 + 28000);
    QCOMPARE(wav.indexOf("data") + 2, 38);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(wav), qint64(wav.size()));
    }
    watcher.expectAction(Answers::chooseFile(path));
    child<QAction>(form, "Nast1")->trigger();
    QCOMPARE(watcher.boxes.size(), 0);
    // 27999 bytes copied from index 2 on: 28001 / 22010 s.
    QCOMPARE(child<QLabel>(form, "LBdelka")->text(), QStringLiteral("délka WAV: 1.27 s"));

    int barUnderBox = -1;
    bool idleUnderBox = false;
    watcher.expectAction(Answers::click(QMessageBox::Yes));
    watcher.expect([&](QWidget *box) {
        barUnderBox = child<QProgressBar>(form, "PBar1")->isHidden() ? 0 : 1;
        idleUnderBox = form.engine().isIdle();
        Answers::click(QMessageBox::Ok)(box);
        return true;
    });
    if (fast)
        child<QAction>(form, "Rychlyprenos1")->trigger();
    QElapsedTimer clock;
    clock.start();
    child<QAction>(form, "Uloitzvukovzznam1")->trigger();
    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes[0].title, QStringLiteral("Confirm"));
    QCOMPARE(watcher.boxes[0].text, QStringLiteral("Uložit zvuková data ? "));
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Question);
    QCOMPARE(watcher.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
    QVERIFY(!child<QProgressBar>(form, "PBar1")->isHidden());

    QVERIFY(WaitFor([&] { return watcher.boxes.size() >= 2 && !QApplication::activeModalWidget(); },
                    380000));
    qInfo("upload took %.1f s", clock.elapsed() / 1000.0);
    QCOMPARE(watcher.boxes[1].text, QStringLiteral("Zvuková data uložena "));
    QCOMPARE(watcher.boxes[1].title, QStringLiteral("Information"));
    QCOMPARE(watcher.boxes[1].icon, QMessageBox::Information);
    QCOMPARE(barUnderBox, 0);
    QVERIFY(idleUnderBox);
    QCOMPARE(watcher.unexpected, 0);
    QVERIFY(sim.stop());

    // Module address 0x1000 + i holds SoundImage[i]: two bytes of silence,
    // the file from its 46th byte (the seventh after the "t" of "data"), then
    // silence up to 0x7E1F. The last erase also cleared 0x7E20 to 0x7E3F;
    // above that the memory was never touched.
    const QByteArray memory = sim.soundDump();
    QCOMPARE(memory.size(), 0x7000);
    QByteArray expected(0x7000, char(0x11));
    int i = 0;
    expected[i++] = char(0x80);
    expected[i++] = char(0x80);
    for (int f = 45; f < wav.size(); ++f)
        expected[i++] = wav[f];
    QCOMPARE(i, 28001);
    while (i < 28192)
        expected[i++] = char(0x80);
    while (i < 28224)
        expected[i++] = char(0xFF);
    for (int a = 0; a < memory.size(); a += 32) {
        if (memory.mid(a, 32) != expected.mid(a, 32))
            QFAIL(qPrintable(QStringLiteral("address 0x%1: %2 instead of %3")
                                 .arg(0x1000 + a, 4, 16, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(memory.mid(a, 32).toHex(' ')),
                                      QString::fromLatin1(expected.mid(a, 32).toHex(' ')))));
    }

    // Erase before every second block: E 0x1000, block 0x1000, block 0x1020,
    // E 0x1040, ..., E 0x7E00, block 0x7E00; every block with a right checksum.
    QList<QByteArray> order;
    for (const LogEntry &e : sim.log()) {
        if (e.direction != QLatin1String("RX"))
            continue;
        QVERIFY2(!e.meaning.contains(QLatin1String("WRONG")), qPrintable(e.meaning));
        const QByteArray item = e.bytes.startsWith('$') ? e.bytes.left(4) : e.bytes;
        if (order.isEmpty() || order.last() != item)
            order.append(item);
    }
    QList<QByteArray> wanted;
    for (int a = 0x1000; a <= 0x7E00; a += 64) {
        wanted << Erase(a);
        for (int b = a; b < a + 64 && b <= 0x7E00; b += 32)
            wanted << QByteArray("$") + char(b) + char(b >> 8) + char(b);
    }
    QCOMPARE(wanted.size(), 1322);
    QCOMPARE(order, wanted);
}

int main(int argc, char *argv[])
{
    PrepareEnvironment(390000);
    QApplication app(argc, argv);
    TestE2eUpload test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_upload.moc"
