#pragma once

// The engine, a KV8 on a clocked line and a window that records what it is
// told, run as the window runs them: a tick every 70 ms, and at fast pace a
// look between ticks whenever bytes come in or a try's time is up. Every box
// runs three nested ticks unless a test says otherwise; nothing may be sent
// and the engine must stay idle during them.

#include "ConfigImage.h"
#include "EngineView.h"
#include "Kv8Line.h"
#include "SoundImage.h"
#include "TransferEngine.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace enginetest {

class RecordingView : public EngineView
{
public:
    struct Box
    {
        QString kind;
        QString text;
        int ms;
        bool idle;
        bool barVisible;
    };

    explicit RecordingView(QStringList &events) : m_events(events) {}

    void setProgress(int percent) override;
    void setProgressVisible(bool visible) override;
    void versionQueryStarted() override;
    void versionReceived(std::uint8_t version) override;
    void configurationReceived() override;
    void operationEnded(TransferOutcome outcome) override;

    std::function<int()> currentMs;
    std::function<bool()> engineIdle;
    std::function<void()> whileBoxOpen;

    QList<int> positions;
    QList<Box> boxes;
    QList<TransferOutcome> outcomes;
    bool barVisible = false;
    QString shownCaption = QStringLiteral("??");

private:
    void caption(const QString &text);

    QStringList &m_events;
};

struct Rig
{
    Rig();

    // Runs the next tick, with the line's clock at its time.
    void tick() { runner.tick(); }
    void nestedTicks(int n);
    // Ticks, and at fast pace looks between them, until the engine is idle.
    void runUntilIdle(int limitMs = 600000);
    int ticks() const { return runner.ticks(); }

    // "tick:frame" for frames sent at a tick, "ms:frame" with "ms" otherwise.
    QStringList sentSummary() const;
    QList<int> sendTimes() const;
    // Frames in order with immediate repeats folded into one.
    QStringList frameOrder() const;
    // Where the read-back began: the number of frames sent before it; -1
    // while there was none.
    int readBackFrom = -1;

    QStringList events;
    SoundImage sound;
    Kv8Line line{sound};
    RecordingView view{events};
    ConfigImage config;
    TransferEngine engine{line, view, config, sound};
    LineRunner runner{line, engine};
    std::function<void()> beforeTick;
    // Rules the engine broke on its way: a frame from a nested tick, a busy
    // engine under a box, a try beyond an item's budget.
    QStringList trouble;
};

// The module's sixteen configuration bytes against the image's.
QString configDifferences(const Kv8Line &line, const ConfigImage &config);

} // namespace enginetest
