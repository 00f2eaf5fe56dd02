/*
 * Moves configuration values between the window's controls and a JSON file the user picks. Both
 * directions pass through a temporary ConfigImage, so the program's own image is never touched,
 * and both give the path only on success.
 */
#include "ConfigFiles.h"

#include "ConfigImage.h"
#include "ConfigMapping.h"
#include "MessageBoxes.h"
#include "Texts.h"

#include <QDir>
#include <QFileDialog>

std::optional<QString> ConfigFiles::askPath(bool saving)
{
    QFileDialog dialog(m_parent);
    dialog.setObjectName(QLatin1String(saving ? "SaveConfigDialog1" : "OpenConfigDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(Texts::configFileFilter());
    // Added when the typed name has no suffix: "modul" is saved as "modul.json".
    dialog.setDefaultSuffix(QStringLiteral("json"));
    MessageBoxes::fitOnScreen(&dialog);
    // Cancelling ends both save() and load() without a warning.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> ConfigFiles::save(const ConfigControls &controls)
{
    std::optional<QString> path = askPath(true);
    if (!path)
        return std::nullopt;
    // What the controls show, not the image: the image changes only with a transfer.
    ConfigImage shown;
    controlsToConfig(controls, shown);
    const ConfigFile::Error error = ConfigFile::save(*path, ConfigFile::Values::fromImage(shown));
    if (!error.ok()) {
        MessageBoxes::showWarning(Texts::configFileError(QDir::toNativeSeparators(*path), error));
        return std::nullopt;
    }
    return path;
}

std::optional<QString> ConfigFiles::load(ConfigControls &controls)
{
    std::optional<QString> path = askPath(false);
    if (!path)
        return std::nullopt;
    const ConfigFile::Parsed parsed = ConfigFile::load(*path);
    // Checked before any control is set, so a file that fails to load leaves the window as it was.
    if (!parsed.error.ok()) {
        MessageBoxes::showWarning(Texts::configFileError(QDir::toNativeSeparators(*path), parsed.error));
        return std::nullopt;
    }
    // Only the controls: writing to the module stays "Uložit data do modulu".
    ConfigImage loaded;
    // The file's values take the same conversion as the controls' own, then go back out to the
    // controls from the image.
    controlsToConfig(parsed.values, loaded);
    configToControls(loaded, controls);
    return path;
}
