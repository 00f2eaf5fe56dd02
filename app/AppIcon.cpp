#include "AppIcon.h"

#include <QPixmap>

#include "navelo.xpm"

QIcon appIcon()
{
    return QIcon(QPixmap(navelo_xpm));
}
