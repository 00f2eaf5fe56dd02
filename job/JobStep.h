#pragma once

#include <QList>
#include <QString>


// The steps of a job on one module, in the order a job takes them.
enum class JobStep {
    Version,    // the module's firmware, from this module's own answer
    Read,       // the configuration the module holds
    Config,     // the module's configuration read, changed and written
    Verify,     // the configuration read back and compared with what was written
    Sound,      // the sound uploaded
    SoundTest,  // the module plays its sound; it sends no answer
};

namespace JobSteps {

// "version", "read", "config", "verify", "sound", "sound_test": as the
// record and navelo-cli's JSON name them.
QString name(JobStep step);
QStringList names(const QList<JobStep> &steps);
// Whether a result lists the step among those done or failed: the steps
// that change or check the module do; the version query and a read do not.
bool isListed(JobStep step);

} // namespace JobSteps
