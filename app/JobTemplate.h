#pragma once

#include "ConfigFile.h"
#include "JobPlan.h"
#include "SoundImage.h"
#include "SoundImport.h"

#include <QString>

#include <optional>

// What a job writes to each module: the configuration values with where
// they came from, and the sound (none: only the configuration goes). The
// main window's "Naprogramovat modul" and every row of the bench run it.
struct JobTemplate
{
    ConfigFile::Values values;
    QString origin;                     // where the values came from, as the window says it
    std::optional<SoundImage> sound;
    QString soundPath;                  // absolute, native; empty without a sound
    SoundImportResult soundImport;      // its length and SHA-256
    bool soundTest = false;             // the module plays its sound at the end

    // The version first (none told is no failure, as with navelo-cli's
    // program), the values written over what the module holds and checked,
    // then the sound and the sound test.
    JobPlan plan(bool fast) const;
};
