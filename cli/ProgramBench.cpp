/*
 * Runs programming jobs on one or more ports from a single event loop. run() resolves the ports,
 * builds a BenchPort for each and starts them; moduleFound() begins a job, and a finished job or a
 * port that failed for good goes through moduleEnded(), which records, counts and shows it and
 * then asks endIfDone() whether to leave the loop. m_choices, m_ports and m_shown share one index,
 * captured by the signal handlers. m_started counts jobs begun and m_done results. Once m_ending
 * is set no new job begins, but running ones are waited for.
 */
#include "ProgramBench.h"

#include "ClampedValue.h"
#include "CliJson.h"
#include "CliTexts.h"
#include "ExitCode.h"
#include "JobVerdict.h"
#include "PortDiagnosis.h"
#include "StopSignals.h"
#include "Texts.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Cli;

namespace {

// How often a stop by signal is looked for while no job would see it.
constexpr int StopLookMs = 50;
// In characters: a share of 0.5 fills 10 of the 20.
constexpr int BarWidth = 20;

// `lines.trace` for the port /dev/ttyUSB0: `lines-ttyUSB0.trace`.
QString tracePathFor(const QString &base, const PortChoice &port)
{
    // Any other character becomes `_`, path separators included, so the port's name cannot lead
    // the trace into another folder.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString name = port.name.isEmpty() ? QFileInfo(port.device).fileName() : port.name;
    name.replace(unsafe, QStringLiteral("_"));
    const QFileInfo file(base);
    // Only the part after the last dot is the suffix: `run.1.trace` gives `run.1-ttyUSB0.trace`,
    // and `run` without one gives `run-ttyUSB0`.
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    return QDir(file.path()).filePath(file.completeBaseName() + QLatin1Char('-') + name + suffix);
}

// The same device, however it was named.
QString deviceKey(const QString &device)
{
    // Follows symbolic links, so a link to /dev/ttyUSB0 and the device itself get the same key.
    // The result is empty when the path does not exist, and then the name as given is the key.
    const QString canonical = QFileInfo(device).canonicalFilePath();
#ifdef Q_OS_WIN
    // Upper case, since Windows takes `com3` and `COM3` for the same port.
    return (canonical.isEmpty() ? device : canonical).toUpper();
#else
    return canonical.isEmpty() ? device : canonical;
#endif
}

} // namespace

// `log` may be null; writeRecord() then writes nothing and leaves the exit code alone.
ProgramBench::ProgramBench(const CliRequest &request, Input input, OperationLog *log, CliOutput &out)
    : m_request(request), m_input(std::move(input)), m_log(log), m_out(out)
{
    m_stopWatch.setInterval(StopLookMs);
    QObject::connect(&m_stopWatch, &QTimer::timeout, [this] { stopWatch(); });
}

ProgramBench::~ProgramBench() = default;

int ProgramBench::run()
{
    // choosePorts() has already reported the error.
    if (!choosePorts())
        return BadInput;
    BenchScreen::Form form = BenchScreen::Form::Lines;
    if (m_request.json)
        form = BenchScreen::Form::Silent;
    else if (m_request.events)
        form = BenchScreen::Form::Events;
    // The panel takes the place of plain lines only. With --quiet the form stays Lines even on a
    // terminal.
    if (CliOutput::stderrIsTerminal() && !m_request.quiet && !m_request.json && !m_request.events)
        form = BenchScreen::Form::Panel;
    // One panel line for each port, and with --watch one more after them, which showTally() fills.
    m_screen.emplace(form, int(m_choices.size()) + (m_request.watch ? 1 : 0));

    const bool several = m_choices.size() > 1;
    for (int i = 0; i < m_choices.size(); ++i) {
        const PortChoice &choice = m_choices.at(i);
        // Several ports each get a file of their own, as one path cannot serve them all. A single
        // port keeps the path as given.
        const QString trace = m_request.trace.isEmpty() ? QString()
                              : several                  ? tracePathFor(m_request.trace, choice)
                                                         : m_request.trace;
        auto port = std::make_unique<BenchPort>(choice, trace, m_request.fast);
        BenchPort *p = port.get();
        // A running job sees the signal through this and stops itself. stopWatch() sees to the
        // rest of the bench.
        p->job().setStopRequest([] { return StopSignals::caught() != 0; });
        // The handlers use m_ports[i] and m_shown[i], which are filled only at the end of this
        // pass, so no port may be started inside this loop.
        QObject::connect(p, &BenchPort::moduleFound, p, [this, i] { moduleFound(i); });
        QObject::connect(p, &BenchPort::openFailed, p, [this, i] { portNotOpened(i, true); });
        QObject::connect(p, &BenchPort::programmed, p, [this, i] { programmed(i); });
        QObject::connect(p, &BenchPort::progressed, p, [this, i](JobStep step, double share) {
            Shown &shown = m_shown[i];
            shown.step = CliTexts::stepCaption(JobSteps::name(step));
            shown.share = share;
            shown.secondsLeft = shown.timeLeft.update(shown.clock.elapsed(), share);
            const int percent = int(std::lround(share * 100));
            // The event goes out only when the whole percent changes: shares of 0.501 and 0.504
            // are both 50 and give one event. The panel line is refreshed every time.
            if (percent != shown.percent) {
                shown.percent = percent;
                m_screen->event({{QStringLiteral("event"), QStringLiteral("progress")},
                                 {QStringLiteral("port"), m_choices.at(i).shownName()},
                                 {QStringLiteral("step"), JobSteps::name(step)},
                                 {QStringLiteral("percent"), percent}});
            }
            showPort(i);
        });
        QObject::connect(p, &BenchPort::stepDone, p, [this, i](JobStep step) {
            const JobResult &result = m_ports[std::size_t(i)]->job().result();
            QString note;
            switch (step) {
            case JobStep::Version:
                if (result.firmware) {
                    m_shown[i].firmware = Texts::versionCaption(*result.firmware);
                    note = CliTexts::versionLine(m_shown[i].firmware);
                }
                break;
            case JobStep::Config: {
                note = CliTexts::configurationWritten();
                // Needs both what the module held before and a configuration in the plan. Without
                // either the list is empty and nothing is said.
                const QList<ClampedValue> clamped = result.held && m_input.plan.config
                                                        ? m_input.plan.config->clampedOver(*result.held)
                                                        : QList<ClampedValue>();
                if (!clamped.isEmpty() && !m_request.quiet)
                    m_screen->say(CliTexts::benchLine(caption(i), CliTexts::clampedWritten(clamped)));
                break;
            }
            case JobStep::Verify:
                note = CliTexts::verified();
                break;
            case JobStep::Sound:
                note = m_input.soundNote;
                break;
            // These leave the note empty, so they print no line of their own.
            case JobStep::Read:
            case JobStep::SoundTest:
                break;
            }
            if (!note.isEmpty() && !m_request.quiet)
                m_screen->progress(CliTexts::benchLine(caption(i), note));
            showPort(i);
        });
        m_ports.push_back(std::move(port));
        m_shown.append(Shown());
    }
    if (m_request.watch)
        showTally();
    // Starts only after all ports are in m_ports. A port that does not open reaches endIfDone() at
    // once, and there m_done is compared with m_ports.size(); with a list still being filled, the
    // first failure would end the bench.
    for (int i = 0; i < m_choices.size(); ++i)
        startPort(i);
    m_stopWatch.start();
    endIfDone();
    // A quit() before exec() has no effect. If no port could be opened, the end is already reached
    // here and the loop would never return, so it is entered only while something is left to wait
    // for.
    if (!m_ending || std::any_of(m_ports.begin(), m_ports.end(), [](const auto &p) { return p->job().isRunning(); }))
        m_loop.exec();
    m_stopWatch.stop();

    // The summary, unless the tally said just that.
    if ((m_request.watch || several) && (m_tallySaidFor != m_done || StopSignals::caught()))
        showTally();
    m_screen->finish();
    // `failed` is whatever did not end with Done, so stopped jobs count in it too.
    m_screen->event({{QStringLiteral("event"), QStringLiteral("summary")},
                     {QStringLiteral("done"), m_done},
                     {QStringLiteral("passed"), m_passed},
                     {QStringLiteral("failed"), m_done - m_passed},
                     {QStringLiteral("exit_code"), m_highestCode}});
    QJsonArray modules;
    for (const QJsonObject &module : std::as_const(m_modules))
        modules.append(module);
    m_out.object().insert(QStringLiteral("modules"), modules);
    m_out.object().insert(QStringLiteral("passed"), m_passed);
    m_out.object().insert(QStringLiteral("failed"), m_done - m_passed);
    // One code for the whole bench: with results 0, 3 and 2 it is 3.
    return m_highestCode;
}

// Every port as its device, before any is opened: the same device twice is
// refused.
bool ProgramBench::choosePorts()
{
    // Without --port there is one entry, the empty name, for which PortChoice::choose() finds the
    // default port.
    const QStringList names = m_request.ports.isEmpty() ? QStringList{QString()} : m_request.ports;
    QStringList keys;
    for (const QString &name : names) {
        const PortChoice choice = PortChoice::choose(name);
        const QString key = deviceKey(choice.device);
        // Compares devices, not names, so a COM name and the path of its device clash. On false
        // m_choices is only partly filled and must not be used.
        if (keys.contains(key)) {
            m_out.error(CliTexts::portGivenTwice(choice.caption()), {{QStringLiteral("kind"), QStringLiteral("port_twice")}});
            return false;
        }
        keys << key;
        m_choices << choice;
    }
    return true;
}

void ProgramBench::startPort(int index)
{
    BenchPort &port = *m_ports[std::size_t(index)];
    // With --watch the port is only armed here, and moduleFound() comes later by signal. Otherwise
    // it is opened once, and a failure is its final result.
    if (m_request.watch) {
        port.arm();
        showPort(index);
        return;
    }
    if (!port.open()) {
        portNotOpened(index, false);
        return;
    }
    moduleFound(index);
}

void ProgramBench::moduleFound(int index)
{
    BenchPort &port = *m_ports[std::size_t(index)];
    // A module can still turn up when no more are wanted. --count is held against jobs started,
    // not done: with a count of 3, a fourth is turned away while the third still runs. The signal
    // is checked directly because m_ending may follow it by up to one timer interval.
    if (m_ending || StopSignals::caught() || (m_request.count > 0 && m_started >= m_request.count)) {
        port.disarm();
        return;
    }
    // Counted over all ports, from 1.
    const int number = ++m_started;
    Shown &shown = m_shown[index];
    // Clears the previous module's firmware, progress and result, so none of it shows for the new
    // one.
    shown = Shown();
    shown.clock.start();
    shown.timeLeft.start(0);
    QJsonObject start{{QStringLiteral("event"), QStringLiteral("start")},
                      {QStringLiteral("port"), m_choices.at(index).shownName()},
                      {QStringLiteral("device"), m_choices.at(index).device}};
    if (m_request.watch)
        start.insert(QStringLiteral("module"), number);
    m_screen->event(start);
    if (!m_request.quiet)
        m_screen->progress(CliTexts::benchLine(caption(index), m_request.watch ? CliTexts::moduleStarted(number)
                                                                                : CliTexts::jobStarted()));
    port.program(m_input.plan, number);
    showPort(index);
}

void ProgramBench::programmed(int index)
{
    BenchPort &port = *m_ports[std::size_t(index)];
    const JobResult &result = port.job().result();
    // JobVerdict::of() uses the signal only for a job that was stopped, so one caught as a job
    // ended otherwise does not change its verdict.
    const JobVerdict verdict = JobVerdict::of(result, port.port(), StopSignals::caught());
    QJsonObject error;
    // `error` stays empty for a job that passed, and moduleEnded() then leaves it out of the JSON.
    if (!result.passed()) {
        error = verdict.details;
        error.insert(QStringLiteral("kind"), verdict.kind);
        error.insert(QStringLiteral("message"), verdict.message);
        m_screen->say(verdict.message, stderr);
    }
    Shown &shown = m_shown[index];
    if (result.passed()) {
        shown.result = CliTexts::benchPassed(JobVerdict::stepCaptions(result.stepsDone), result.durationMs / 1000.0);
    } else {
        // The short reason is, in this order, the stop, the failed step if it is a listed one, or
        // the first line of the message. Further lines, such as the differences of a verify, would
        // break the one-line result.
        const bool stepNamed = result.failedStep && JobSteps::isListed(*result.failedStep);
        const QString reason = result.end == JobResult::End::Stopped ? CliTexts::stoppedShort()
                               : stepNamed ? CliTexts::failedStepShort(CliTexts::stepCaption(JobSteps::name(*result.failedStep)))
                                           : verdict.message.section(QLatin1Char('\n'), 0, 0);
        shown.result = CliTexts::benchFailed(reason, verdict.code);
    }
    moduleEnded(index, verdict.code, result.passed() ? QString() : verdict.kind, error);
}

// `once` is true for a port that is armed: it goes on waiting, so nothing is counted or recorded.
// With false the failure is the port's result and goes the way of a finished module.
void ProgramBench::portNotOpened(int index, bool once)
{
    const BenchPort &port = *m_ports[std::size_t(index)];
    const PortDiagnosis diagnosis = diagnosePortFailure(port.lastFailure());
    // While armed an adapter not plugged in yet is no failure.
    if (once) {
        if (diagnosis.cause != PortDiagnosis::Cause::NotPresent)
            m_screen->say(CliTexts::portOpenFailed(port.port().caption(), diagnosis), stderr);
        return;
    }
    const QString message = CliTexts::portOpenFailed(port.port().caption(), diagnosis);
    m_screen->say(message, stderr);
    m_shown[index].result = CliTexts::benchFailed(CliTexts::portNotOpened(), PortFailed);
    moduleEnded(index, PortFailed, QStringLiteral("port"),
                {{QStringLiteral("kind"), QStringLiteral("port")},
                 {QStringLiteral("cause"), CliJson::causeName(diagnosis.cause)},
                 {QStringLiteral("reason"), CliTexts::portReason(diagnosis)},
                 {QStringLiteral("message"), message}});
}

// A module's end: its record line, its line of the results and the tally.
void ProgramBench::moduleEnded(int index, int code, const QString &kind, const QJsonObject &error)
{
    // Has to come first. A record that cannot be written turns code 0 into LogFailed, and the
    // counts, the highest code and the JSON below all need the final code.
    code = writeRecord(index, code, kind);
    ++m_done;
    if (code == Done)
        ++m_passed;
    m_highestCode = std::max(m_highestCode, code);

    const BenchPort &port = *m_ports[std::size_t(index)];
    QJsonObject module = portJson(index);
    const JobResult &result = m_ports[std::size_t(index)]->job().result();
    // Only a port that ran its job has a result to report; one that did not open gets the port's
    // fields, the code and the error.
    const bool ran = port.state() == BenchPort::State::Programmed;
    if (ran) {
        if (result.firmware)
            module.insert(QStringLiteral("firmware"), Texts::versionCaption(*result.firmware));
        module.insert(QStringLiteral("steps_done"), QJsonArray::fromStringList(JobSteps::names(result.stepsDone)));
        if (result.failedStep && JobSteps::isListed(*result.failedStep))
            module.insert(QStringLiteral("failed_step"), JobSteps::name(*result.failedStep));
        // Rounded to whole milliseconds, then given in seconds: 1234.6 ms becomes 1.235.
        module.insert(QStringLiteral("duration_seconds"), std::round(result.durationMs) / 1000.0);
    }
    if (m_request.watch)
        module.insert(QStringLiteral("module"), port.number());
    module.insert(QStringLiteral("exit_code"), code);
    if (!error.isEmpty())
        module.insert(QStringLiteral("error"), error);
    // With --watch the key is the number of modules ended so far, so each gets a new entry.
    // Otherwise it is the port's index, so the entry does not depend on which job ended first.
    m_modules[m_request.watch ? m_modules.size() : index] = module;
    QJsonObject end = module;
    end.insert(QStringLiteral("event"), QStringLiteral("end"));
    m_screen->event(end);

    showPort(index);
    const QString prefix = m_request.watch ? CliTexts::moduleNumber(port.number()) + QStringLiteral(": ") : QString();
    m_screen->say(CliTexts::benchLine(caption(index), prefix + m_shown[index].result));
    if (m_request.watch)
        showTally();
    // Last, because it may leave the loop, and by then the result has been recorded, counted and
    // shown.
    endIfDone();
}

// One line per job; a record that cannot be written fails a module that passed.
int ProgramBench::writeRecord(int index, int code, const QString &kind)
{
    if (!m_log)
        return code;
    const BenchPort &port = *m_ports[std::size_t(index)];
    // A copy, so the placeholders stay in the shared record for the next module. The label
    // `rig-{n}` becomes `rig-2` for number 2.
    OperationRecord record = m_input.record;
    record.label.replace(QStringLiteral("{n}"), QString::number(port.number()))
        .replace(QStringLiteral("{port}"), port.port().shownName());
    record.port = port.port().shownName();
    record.device = port.port().device;
    record.setPortIdentity(port.identity());
    // A port that was not opened has no job to add, so those fields stay as the shared record has
    // them.
    if (port.state() == BenchPort::State::Programmed) {
        const JobResult &result = m_ports[std::size_t(index)]->job().result();
        result.addTo(record);
        record.durationSeconds = result.durationMs / 1000.0;
    }
    record.outcome = kind.isEmpty() ? QStringLiteral("done") : kind;
    record.exitCode = code;
    // The time of the job's end, not of its start.
    record.time = QDateTime::currentDateTime();
    const SystemReason reason = m_log->append(record);
    if (reason.isNone())
        return code;
    m_screen->say(Texts::operationLogFailed(QDir::toNativeSeparators(m_log->path()), Texts::systemReason(reason)), stderr);
    // A code that already tells of a failure is kept: 3 stays 3, and only 0 becomes LogFailed.
    return code == Done ? int(LogFailed) : code;
}

void ProgramBench::stopWatch()
{
    // Acts once for a signal; after that m_ending makes the later ticks return here.
    if (!StopSignals::caught() || m_ending)
        return;
    m_ending = true;
    // Disarmed ports report no further modules. If no job is running the call below ends the loop;
    // otherwise the last job to end does so through moduleEnded().
    for (const auto &port : m_ports)
        port->disarm();
    endIfDone();
}

// A bench without --watch ends once every port has its result; with it at a
// stop, or once --count modules are done; always with no job left running.
void ProgramBench::endIfDone()
{
    if (m_request.watch) {
        if (m_request.count > 0 && m_done >= m_request.count)
            m_ending = true;
    } else if (m_done >= int(m_ports.size())) {
        // m_done includes ports that could not be opened, so these do not hold up the end.
        m_ending = true;
    }
    if (!m_ending)
        return;
    // m_ending may be set while other ports are still at work. Nothing is cut off here: each
    // moduleEnded() asks again.
    const bool running = std::any_of(m_ports.begin(), m_ports.end(), [](const auto &p) { return p->job().isRunning(); });
    if (running)
        return;
    for (const auto &port : m_ports)
        port->disarm();
    m_loop.quit();
}

void ProgramBench::showPort(int index)
{
    const BenchPort &port = *m_ports[std::size_t(index)];
    const Shown &shown = m_shown.at(index);
    QString line = caption(index);
    switch (port.state()) {
    // Nothing but the caption.
    case BenchPort::State::Idle:
        break;
    case BenchPort::State::Armed:
        line += QStringLiteral("  ") + CliTexts::waitingForModule();
        break;
    case BenchPort::State::Programming: {
        if (!shown.firmware.isEmpty())
            line += QStringLiteral("  ") + shown.firmware;
        // `share` runs from 0 to 1: 0.45 gives 9 `#`, 11 `-` and 45 %. The percent is padded to
        // three places, so the line keeps its width up to 100.
        const int filled = int(std::lround(shown.share * BarWidth));
        line += QStringLiteral("  %1 [%2%3] %4 %")
                    .arg(shown.step, QString(filled, QLatin1Char('#')), QString(BarWidth - filled, QLatin1Char('-')))
                    .arg(int(std::lround(shown.share * 100)), 3);
        // Left out as long as there is no estimate.
        if (shown.secondsLeft)
            line += QStringLiteral("  ") + Texts::timeLeft(int(std::lround(*shown.secondsLeft)));
        break;
    }
    case BenchPort::State::Programmed:
        line += QStringLiteral("  ") + shown.result;
        if (m_request.watch)
            line += QStringLiteral("; ") + CliTexts::changeModule();
        break;
    }
    m_screen->setPanelLine(index, line);
}

void ProgramBench::showTally()
{
    const QString tally = CliTexts::tally(m_done, m_passed, m_done - m_passed);
    // The line after the last port's, which run() reserves only with --watch.
    if (m_request.watch)
        m_screen->setPanelLine(int(m_ports.size()), tally);
    // With --watch nothing is printed before the first module is done. m_tallySaidFor keeps the
    // count last printed, so run() does not repeat the same tally at the end unless a signal was
    // caught.
    if (m_done > 0 || !m_request.watch) {
        m_screen->say(tally);
        m_tallySaidFor = m_done;
    }
}

QString ProgramBench::caption(int index) const
{
    return m_choices.at(index).caption();
}

// The fields every module entry starts with. Identity fields the adapter does not have are left
// out rather than written empty.
QJsonObject ProgramBench::portJson(int index) const
{
    const BenchPort &port = *m_ports[std::size_t(index)];
    QJsonObject o{{QStringLiteral("port"), port.port().shownName()}, {QStringLiteral("device"), port.port().device}};
    const PortIdentity &identity = port.identity();
    if (!identity.serialNumber.isEmpty())
        o.insert(QStringLiteral("adapter_serial"), identity.serialNumber);
    if (!identity.byId.isEmpty())
        o.insert(QStringLiteral("device_by_id"), identity.byId);
    if (!identity.byPath.isEmpty())
        o.insert(QStringLiteral("device_by_path"), identity.byPath);
    return o;
}
