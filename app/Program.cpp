#include "Program.h"

#include "AppIcon.h"
#include "Texts.h"

#include <QApplication>

void setUpApplication()
{
    // Only the application name: a display name would make Qt append
    // " — Navelo CFG" to every window title on X11 and Windows.
    QApplication::setApplicationName(Texts::applicationTitle());
    const QIcon icon = appIcon();
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}
