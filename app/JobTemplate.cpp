/*
 * Turns the template into a job's plan; without a sound, the plan's sound and hash stay at their
 * defaults.
 */
#include "JobTemplate.h"

JobPlan JobTemplate::plan(bool fast) const
{
    JobPlan plan;
    plan.fast = fast;
    plan.version = true;
    plan.config = ConfigChange::allValues(values);
    plan.verify = true;
    if (sound) {
        plan.sound = *sound;
        plan.soundSha256 = soundImport.sha256;
    }
    plan.soundTest = soundTest;
    return plan;
}
