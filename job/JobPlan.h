#pragma once

#include "ConfigChange.h"
#include "JobStep.h"
#include "SoundImage.h"

#include <QByteArray>
#include <QList>

#include <optional>

// What one job does to a module. Its steps run in JobStep's order, each only
// when asked for: the version query, a read, the configuration (read,
// changed, written), its check, the sound, the sound test.
struct JobPlan
{
    bool version = false;
    // An unanswered version query ends the job (nothing else is sent);
    // otherwise a module that does not tell its version is no failure.
    bool versionRequired = false;
    bool read = false;
    std::optional<ConfigChange> config;
    bool verify = false;                    // with config only
    std::optional<SoundImage> sound;
    QByteArray soundSha256;                 // the sound file's, for the result
    bool soundTest = false;
    bool fast = false;                      // fast pacing for every operation

    // The steps asked for, in order.
    QList<JobStep> steps() const;
    // The items the steps exchange on a clean line, which the job's share counts.
    int plannedItems() const;
};
