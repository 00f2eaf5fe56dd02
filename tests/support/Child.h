#pragma once

#include <QObject>
#include <QString>

// A control of a window, found by its object name; a test that asks for one
// that is not there stops at once, naming it.
template <typename T>
T *child(QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}
