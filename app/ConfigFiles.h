#pragma once

#include "ConfigFile.h"

#include <QString>

#include <optional>

class ConfigControls;
class QWidget;

// The configuration file in the window: "Uložit konfiguraci do souboru" and
// "Načíst konfiguraci ze souboru", each with its file dialog; a file that
// cannot be read or written is warned of with its path and reason.
class ConfigFiles
{
public:
    // parent: the file dialogs'.
    explicit ConfigFiles(QWidget *parent) : m_parent(parent) {}

    // The controls' values saved; the file's path, or nothing when the user
    // cancelled or a warning was shown.
    std::optional<QString> save(const ConfigControls &controls);
    // A file's values into the controls; its path, or nothing as above.
    std::optional<QString> load(ConfigControls &controls);

private:
    std::optional<QString> askPath(bool saving);

    QWidget *m_parent;
};
