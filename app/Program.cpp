#include "Program.h"

#include "AppIcon.h"
#include "DLGsetComm1.h"
#include "naveloMain.h"

#include <QApplication>

void SetUpApplication()
{
    // Only the application name: a display name would make Qt append
    // " — Navelo CFG" to every window title on X11 and Windows.
    QApplication::setApplicationName(QStringLiteral("Navelo CFG"));
    const QIcon icon = AppIcon();
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}

NaveloProgram::NaveloProgram()
{
    mainForm = std::make_unique<TMainForm1>(state);
    commDlg = std::make_unique<TOKcommDlg>(mainForm.get());
    SerialChannel &channel = state.channel;
    commDlg->setDeviceResolver([&channel](int portNumber) { return channel.deviceFor(portNumber); });
}

NaveloProgram::~NaveloProgram() = default;
