#pragma once

#include "SoundImport.h"

#include <QString>
#include <optional>

class QFileDialog;
class QWidget;
class SoundImage;

// "Načíst zvuková data": asks for a sound file and loads it into the sound
// image, with the warnings of a file that cannot be opened or is of an
// unknown kind. A read that fails part-way throws PlatformError, for the
// general error box; the image then keeps the sound loaded before.
class SoundLoader
{
public:
    explicit SoundLoader(QWidget *parent);

    // The caption of the length label after a completed load; nothing when
    // the user cancelled or a warning was shown.
    std::optional<QString> load(SoundImage &image);

    QFileDialog *dialog() const { return m_dialog; }

    // The file in the image since the last completed load, for the record of
    // an upload: its absolute native path ("" before any) and its import.
    QString loadedPath() const { return m_loadedPath; }
    const SoundImportResult &loaded() const { return m_loaded; }

private:
    QFileDialog *m_dialog;
    QString m_lastName;
    QString m_loadedPath;
    SoundImportResult m_loaded;
};
