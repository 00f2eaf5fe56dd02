#pragma once

#include <QIcon>

// The level-crossing signal shown on the task bar button and the title bar,
// from the program's resources; null where an executable links none.
QIcon appIcon();
