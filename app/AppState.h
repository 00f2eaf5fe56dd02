#pragma once

#include "ConfigImage.h"
#include "SerialChannel.h"
#include "SoundImage.h"

#include <QString>

// The program's state, shared by the windows' handlers and the transfer
// engine for the whole run.
struct AppState
{
    AppState();

    int PortNumber = 1;
    ConfigImage configImage;
    SoundImage soundImage;
    SerialChannel channel;
};

// "Chyba otevření  COM" + n + two blanks: the warning when COMn cannot be opened.
QString OpenFailedText(int portNumber);
