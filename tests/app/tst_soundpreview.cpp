/*
 * Checks SoundPreview's play, stop, error and finished behaviour against either no audio server or
 * a private PulseAudio. initTestCase sets PULSE_SERVER, and the test slots then skip themselves
 * unless their world is present. In the pulse world the tests compare two views: what SoundPreview
 * reports, and which streams pactl sees on the server. PULSE_SERVER is process-wide and has to be
 * set before the first use of Qt Multimedia, so one run covers one world.
 */
#include "SoundImage.h"
#include "SoundPreview.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtMath> // M_PI, which strict C++ leaves out on mingw
#include <QtTest>

#include <cmath>
#include <memory>

// Runs in one of two worlds, chosen by NAVELO_AUDIO before Qt Multimedia looks
// for outputs: "none" points the sound server at nothing, as on a machine
// without audio; "pulse" starts a private PulseAudio with a null sink, a real
// output nobody hears. Should the test die, the server quits once idle.
class TestSoundPreview : public QObject
{
    Q_OBJECT

private:
    QString mode;
    // Declared before server, so it is destroyed after it: the socket's directory outlives the
    // process using it.
    QTemporaryDir runtime;
    QProcess server;
    QString pactl;

    // The server's view of our streams: the sample format of each, as
    // "u8 1ch 22050Hz".
    QStringList streamFormats()
    {
        QProcess p;
        p.start(pactl, {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
        // A failed start ends up here too. The text counts as a stream, so a wait for an empty
        // list can't pass just because pactl gave no answer.
        if (!p.waitForFinished(5000))
            return {QStringLiteral("pactl hung")};
        QStringList formats;
        const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n');
        for (const QString &line : lines) {
            // The sample format is the last tab-separated column; the blank piece after the final
            // newline is dropped.
            if (!line.trimmed().isEmpty())
                formats << line.section('\t', -1).trimmed();
        }
        return formats;
    }

    // A 440 Hz sine in unsigned 8-bit samples, where 128 is silence. Values stay within 68 to 188,
    // so the cast can't wrap: i = 0 gives 128, i = 12 gives 128 + 60 = 188.
    static SoundImage tone()
    {
        SoundImage image;
        for (int i = 0; i < SoundImage::Size; ++i)
            image[i] = std::uint8_t(128 + std::lround(60 * std::sin(2 * M_PI * 440 * i / 22050.0)));
        return image;
    }

    bool havePrivateServer() const { return server.state() == QProcess::Running; }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void noDeviceSaysSoAtOnce();
    void playsTheUploadedPartToTheEnd();
    void replayAndStop();
    void destroyedWhilePlaying();
};

void TestSoundPreview::initTestCase()
{
    mode = qEnvironmentVariable("NAVELO_AUDIO", QStringLiteral("none"));
    QVERIFY(runtime.isValid());
    if (mode == QLatin1String("none")) {
        // The path lies in the fresh temporary directory and nothing creates it, so connecting
        // fails even on a machine with a working sound server.
        qputenv("PULSE_SERVER", runtime.filePath(QStringLiteral("no-server")).prepend("unix:").toLocal8Bit());
        return;
    }
    QCOMPARE(mode, QStringLiteral("pulse"));
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    if (daemon.isEmpty() || pactl.isEmpty())
        QSKIP("pulseaudio is not installed");

    const QString socket = runtime.filePath(QStringLiteral("sock"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), runtime.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::MergedChannels);
    // With -n the server loads just the two modules named here. Staying in the foreground keeps it
    // our child, so state() and terminate() act on the server itself.
    server.start(daemon, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                          QStringLiteral("--exit-idle-time=10"), QStringLiteral("--use-pid-file=no"),
                          QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=preview"),
                          QStringLiteral("-L"),
                          QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    QVERIFY(server.waitForStarted(5000));
    QElapsedTimer waited;
    waited.start();
    // The process starts before its socket exists. Stop waiting early if the server dies, so its
    // output is shown at once.
    while (!QFile::exists(socket) && waited.elapsed() < 10000 && server.state() == QProcess::Running)
        QTest::qWait(50);
    QVERIFY2(QFile::exists(socket), server.readAll().constData());
    // Streams opened by this process and the pactl children, which inherit the variable, now reach
    // the same server.
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
}

void TestSoundPreview::cleanupTestCase()
{
    if (server.state() != QProcess::NotRunning) {
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
    }
}

void TestSoundPreview::noDeviceSaysSoAtOnce()
{
    if (mode != QLatin1String("none"))
        QSKIP("runs with NAVELO_AUDIO=none");

    SoundPreview preview;
    QSignalSpy finished(&preview, &SoundPreview::finished);
    // stop() must be harmless before anything has played.
    preview.stop();
    QElapsedTimer timer;
    timer.start();
    for (int attempt = 0; attempt < 3; ++attempt) {
        QVERIFY(!preview.play(tone()));
        QCOMPARE(preview.error(), SoundPreview::Error::NoDevice);
        QVERIFY(!preview.errorString().isEmpty());
        QVERIFY(!preview.isPlaying());
        preview.stop();
    }
    // Three failures within 3 s: play() may not sit waiting for a server.
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    // Gives a queued finished() time to arrive; a play that never began must not report an end.
    QTest::qWait(100);
    QCOMPARE(finished.count(), 0);
}

void TestSoundPreview::playsTheUploadedPartToTheEnd()
{
    if (!havePrivateServer())
        QSKIP("runs with NAVELO_AUDIO=pulse and pulseaudio installed");
    QVERIFY(!QMediaDevices::defaultAudioOutput().isNull());
    SoundPreview preview;
    QSignalSpy finished(&preview, &SoundPreview::finished);
    QElapsedTimer timer;
    timer.start();

    QVERIFY2(preview.play(tone()), qPrintable(preview.errorString()));
    QCOMPARE(preview.error(), SoundPreview::Error::NoError);
    QVERIFY(preview.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!streamFormats().isEmpty(), 3000);
    QCOMPARE(streamFormats(), QStringList{QStringLiteral("u8 1ch 22050Hz")});

    // 28192 samples: 1.28 s at 22050 Hz.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 6000);
    // Slightly under the 1.28 s of sound, to allow for timing slack, yet enough to catch a
    // finished() sent before the sound has been played out.
    QVERIFY2(timer.elapsed() >= 1200, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!preview.isPlaying());
    QCOMPARE(preview.error(), SoundPreview::Error::NoError);
    QTRY_VERIFY_WITH_TIMEOUT(streamFormats().isEmpty(), 3000);
}

void TestSoundPreview::replayAndStop()
{
    if (!havePrivateServer())
        QSKIP("runs with NAVELO_AUDIO=pulse and pulseaudio installed");
    QVERIFY(!QMediaDevices::defaultAudioOutput().isNull());
    SoundPreview preview;
    QSignalSpy finished(&preview, &SoundPreview::finished);

    // The plays are 60 ms apart, far less than the sound's length, so each one interrupts the
    // last.
    for (int i = 0; i < 5; ++i) {
        QVERIFY2(preview.play(tone()), qPrintable(preview.errorString()));
        QTest::qWait(60);
    }
    QVERIFY(preview.isPlaying());
    // Each play replaces the stream before it.
    QTRY_COMPARE_WITH_TIMEOUT(streamFormats().size(), 1, 3000);

    preview.stop();
    preview.stop();
    QVERIFY(!preview.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(streamFormats().isEmpty(), 3000);
    // Longer than the whole sound, so an end left over from any interrupted or stopped play would
    // show up in the count.
    QTest::qWait(1600);
    QCOMPARE(finished.count(), 0);

    // The same object must still play after stop(), and the count of 1 comes from this play alone.
    QVERIFY(preview.play(tone()));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 6000);
}

void TestSoundPreview::destroyedWhilePlaying()
{
    if (!havePrivateServer())
        QSKIP("runs with NAVELO_AUDIO=pulse and pulseaudio installed");
    QVERIFY(!QMediaDevices::defaultAudioOutput().isNull());
    auto preview = std::make_unique<SoundPreview>();
    QVERIFY(preview->play(tone()));
    // Lets playback get under way, but ends well before the sound does.
    QTest::qWait(200);
    preview.reset();
    QTRY_VERIFY_WITH_TIMEOUT(streamFormats().isEmpty(), 3000);
}

QTEST_GUILESS_MAIN(TestSoundPreview)
#include "tst_soundpreview.moc"
