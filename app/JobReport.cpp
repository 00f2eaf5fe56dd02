/*
 * Puts a JobResult into words. line() takes the firmware for a pass and the reason for anything
 * else, while moduleState() judges separately, by how far the sound and the configuration changes
 * got. Nothing is kept between calls.
 */
#include "JobReport.h"

#include "JobResult.h"
#include "JobTexts.h"
#include "Texts.h"

#include <QLocale>
#include <QStringList>
#include <QTime>

namespace JobReport {

QString firmware(const JobResult &result)
{
    return result.firmware ? Texts::versionCaption(*result.firmware) : QString();
}

QString reason(const JobResult &result, const QString &port, const QString &device)
{
    switch (result.end) {
    case JobResult::End::Done:
        return QString();
    case JobResult::End::Failed:
        // A lost port is told in place of result.failure.
        if (result.portLost)
            return Texts::portLost(port, device);
        return Texts::outcomeSummary(result.failure, port, device);
    case JobResult::End::Mismatch: {
        QStringList differences;
        for (const ConfigDifference &d : result.differences)
            differences << JobTexts::difference(d);
        const QString summary = Texts::outcomeSummary(TransferOutcome::ConfigWriteMismatch, port, device);
        // Two differences a and b read "summary: a; b"; with none listed the summary stands
        // without a colon.
        return differences.isEmpty() ? summary : summary + QStringLiteral(": ") + differences.join(QStringLiteral("; "));
    }
    case JobResult::End::Stopped:
        return Texts::outcomeSummary(TransferOutcome::Cancelled, port, device);
    }
    return QString();
}

QString moduleState(const JobResult &result)
{
    using Change = JobResult::Change;
    // The sound is tested first, so when both changes are partial only the sound upload is told.
    if (result.soundChange == Change::Partial)
        return Texts::moduleStateAfter(TransferOperation::SoundUpload);
    // A write that completed but was not checked may hold part of it too.
    if (result.configChange == Change::Partial || (result.configChange == Change::Complete && result.checking))
        return Texts::moduleStateAfter(TransferOperation::ConfigWrite);
    if (result.configChange == Change::None && result.soundChange == Change::None)
        return Texts::moduleStateAfter(TransferOperation::None);
    // Left over are results with something completed and nothing partial or still being checked;
    // they get no text.
    return QString();
}

QString line(const JobResult &result, const QString &port, const QString &device)
{
    // This is the time of the call, not one kept in the result, so a line built later shows a
    // later time.
    const QString time = QLocale().toString(QTime::currentTime(), QStringLiteral("HH:mm"));
    if (result.passed())
        return JobTexts::jobPassed(firmware(result), port, time);
    return JobTexts::jobFailed(reason(result, port, device), port, time);
}

} // namespace JobReport
