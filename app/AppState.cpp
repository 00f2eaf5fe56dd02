#include "AppState.h"

#include "SettingsFile.h"

AppState::AppState()
{
    // The settings file is read at every opening, so a [Ports] entry edited
    // while the program runs counts at the next open.
    channel.setDeviceResolver([](int portNumber) {
        return SettingsFile().deviceForPort(portNumber);
    });
}

QString OpenFailedText(int portNumber)
{
    return QStringLiteral("Chyba otevření  COM") + QString::number(portNumber)
        + QStringLiteral("  ");
}
