#pragma once

#include <QByteArray>

#include <initializer_list>

// Bytes written as numbers, as the module's frames are described.
inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}
