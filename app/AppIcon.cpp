#include "AppIcon.h"

#include <QFile>

QIcon appIcon()
{
    // The same drawing as the installed icons: the crossbuck and the signal
    // head on a striped post, rendered to PNGs kept in the resources.
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/icons/cz.navelo.NaveloCfg-%1.png").arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}
