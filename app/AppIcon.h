#pragma once

#include <QIcon>

// The level-crossing signal shown on the task bar button and the title bar:
// 32 x 32, a handful of colours on a transparent ground.
QIcon appIcon();
