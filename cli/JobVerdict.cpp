/*
 * Puts a job's JobResult into command line terms: exit code, error kind, message and JSON details.
 * The way the job ended picks the branch, and a stopped job's message also tells what the module
 * now holds. Nothing is kept between calls.
 */
#include "JobVerdict.h"

#include "CliJson.h"
#include "CliTexts.h"
#include "ExitCode.h"
#include "OutcomeExit.h"
#include "StopSignals.h"

using namespace Cli;

namespace {

// What the module holds after a stop, from how far the job got.
QString moduleState(const JobResult &result, const QString &port)
{
    using Change = JobResult::Change;
    // The order matters: a partly sent sound outranks the configuration, whose state only goes
    // into the text. With the configuration complete and the sound partial, the answer is
    // soundIncomplete, not configurationOnly.
    if (result.soundChange == Change::Partial)
        return CliTexts::soundIncomplete(port, result.configChange == Change::Complete);
    if (result.configChange == Change::Partial)
        return CliTexts::configurationPartial(port);
    if (result.configChange == Change::Complete)
        return result.checking ? CliTexts::configurationNotChecked(port) : CliTexts::configurationOnly(port);
    return CliTexts::moduleUnchanged(port);
}

} // namespace

QString JobVerdict::interrupted(const JobResult &result, const PortChoice &port, int signal)
{
    return CliTexts::interrupted(StopSignals::name(signal), moduleState(result, port.caption()));
}

JobVerdict JobVerdict::of(const JobResult &result, const PortChoice &port, int signal)
{
    JobVerdict v;
    switch (result.end) {
    // Keeps the defaults: code 0 and empty texts.
    case JobResult::End::Done:
        break;
    case JobResult::End::Stopped:
        // SIGINT is 2, which gives 130. `signal` counts in this branch only.
        v.code = Interrupted + signal;
        v.kind = QStringLiteral("interrupted");
        v.message = interrupted(result, port, signal);
        v.details.insert(QStringLiteral("signal"), StopSignals::name(signal));
        break;
    case JobResult::End::Failed:
        // Checked before the engine's outcome, which could otherwise turn a lost port into
        // `no_answer`.
        if (result.portLost) {
            v.code = PortFailed;
            v.kind = QStringLiteral("port_lost");
            v.message = CliTexts::portLost(port.caption());
            break;
        }
        v.code = OutcomeExit::of(result.failure).code;
        v.kind = OutcomeExit::of(result.failure).kind;
        v.message = CliTexts::operationFailed(result.failure, port.caption(), result.cause.cause);
        v.details = CliJson::failure(result.cause);
        break;
    case JobResult::End::Mismatch:
        v.code = VerifyFailed;
        v.kind = QStringLiteral("verify");
        v.message = CliTexts::verifyFailed(port.caption());
        // Each difference goes on a line of its own, so the first line can stand alone;
        // ProgramBench cuts the message there for its short result.
        for (const ConfigDifference &d : result.differences) {
            v.message += QLatin1Char('\n')
                         + CliTexts::verifyDifference(CliJson::differenceKey(d),
                                                      CliJson::shown(CliJson::differenceValue(d, d.written)),
                                                      CliJson::shown(CliJson::differenceValue(d, d.read)));
        }
        break;
    }
    return v;
}

QStringList JobVerdict::stepCaptions(const QList<JobStep> &steps)
{
    QStringList captions;
    for (const JobStep step : steps)
        captions << CliTexts::stepCaption(JobSteps::name(step));
    return captions;
}
