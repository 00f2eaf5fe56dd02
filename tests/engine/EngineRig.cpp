/*
 * Writes each call the engine makes to its view into one ordered list of strings, and drives that
 * engine on the simulated line. The rig's constructor ties the two together: the view reads the
 * time and idleness through callbacks, and an ended operation calls back into the rig for nested
 * ticks before the view returns. Broken rules are gathered in the trouble list instead of stopping
 * the run, so a test has to look at it.
 */
#include "EngineRig.h"

#include "Texts.h"

namespace enginetest {

void RecordingView::setProgress(int percent)
{
    positions << percent;
    m_events << QStringLiteral("position %1").arg(percent);
}

void RecordingView::setProgressVisible(bool visible)
{
    barVisible = visible;
    m_events << QStringLiteral("bar %1").arg(visible);
}

void RecordingView::versionQueryStarted()
{
    caption(Texts::versionUnknown());
}

void RecordingView::versionReceived(std::uint8_t version)
{
    caption(Texts::versionCaption(version));
}

void RecordingView::configurationReceived()
{
    m_events << QStringLiteral("configToControls");
}

void RecordingView::operationEnded(TransferOutcome outcome)
{
    outcomes << outcome;
    const QString text = Texts::outcomeText(outcome);
    if (text.isEmpty())
        return;
    const QString kind = isFailure(outcome) ? QStringLiteral("warning") : QStringLiteral("information");
    // Time, idleness and bar are taken before the nested ticks run, so the entry shows the state
    // at the box's opening; whatever the ticks log lands between this box's event and "closed".
    boxes.append({kind, text, currentMs(), engineIdle(), barVisible});
    m_events << kind + QStringLiteral(": ") + text;
    if (whileBoxOpen)
        whileBoxOpen();
    m_events << QStringLiteral("closed");
}

void RecordingView::caption(const QString &text)
{
    shownCaption = text;
    m_events << QStringLiteral("caption ") + text;
}

Rig::Rig()
{
    view.currentMs = [this] { return line.now; };
    view.engineIdle = [this] { return engine.isIdle(); };
    view.whileBoxOpen = [this] { nestedTicks(3); };
}

void Rig::nestedTicks(int n)
{
    const auto sentBefore = line.sent.size();
    for (int i = 0; i < n; ++i) {
        tick();
        engine.lineEvent();
        if (!engine.isIdle())
            trouble << QStringLiteral("busy in a nested tick at %1 ms").arg(line.now);
    }
    if (line.sent.size() != sentBefore)
        trouble << QStringLiteral("sent from a nested tick");
}

void Rig::runUntilIdle(int limitMs)
{
    runner.runUntilIdle(limitMs, beforeTick, [this] {
        const TransferEngine::Status &s = engine.status();
        // Only the first read-back sets the mark; a later one finds it at zero or above and leaves
        // it.
        if (readBackFrom < 0 && s.operation.pass == TransferEngine::Pass::ReadBack)
            readBackFrom = static_cast<int>(line.sent.size());
        if (s.item.tries > 3)
            trouble << QStringLiteral("try %1 of an item at %2 ms").arg(s.item.tries).arg(line.now);
    });
}

QStringList Rig::sentSummary() const
{
    // With ticks 70 ms apart, a read of address 0x10 sent at 140 ms gives "2:R10", and one sent at
    // 150 ms gives "150ms:R10".
    QStringList s;
    for (const Kv8Line::Sent &x : line.sent) {
        const QString at = x.ms % TransferEngine::TickIntervalMs == 0
            ? QString::number(x.ms / TransferEngine::TickIntervalMs)
            : QString::number(x.ms) + QStringLiteral("ms");
        s << at + QLatin1Char(':') + describe(x.frame);
    }
    return s;
}

QList<int> Rig::sendTimes() const
{
    QList<int> times;
    for (const Kv8Line::Sent &x : line.sent)
        times << x.ms;
    return times;
}

QStringList Rig::frameOrder() const
{
    QStringList order;
    // Only neighbours fold: R10, R10, R11, R10 becomes R10, R11, R10. A write's text leaves out
    // its value, so two writes in a row to one address fold even when their values differ.
    for (const Kv8Line::Sent &x : line.sent) {
        const QString f = describe(x.frame);
        if (order.isEmpty() || order.last() != f)
            order << f;
    }
    return order;
}

QString configDifferences(const Kv8Line &line, const ConfigImage &config)
{
    // Stays empty when the bytes agree, so the joined text doubles as the test's verdict.
    QStringList d;
    for (int a = ConfigImage::FirstExchanged; a <= ConfigImage::LastExchanged; ++a) {
        const int held = line.config[static_cast<std::size_t>(a)];
        if (held != config[a])
            d << QStringLiteral("%1: module %2, image %3").arg(a).arg(held).arg(config[a]);
    }
    return d.join(QStringLiteral("; "));
}

} // namespace enginetest
