#pragma once

#include <QString>

// A figure of the bench's report, always with this many decimals, so that
// runs line up when compared.
inline QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}
