#include "AppIcon.h"

#include <QPixmap>

#include "navelo.xpm"

QIcon AppIcon()
{
    return QIcon(QPixmap(navelo_xpm));
}
