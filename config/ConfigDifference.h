#pragma once

#include <QList>
#include <QString>

class ConfigImage;

// One value in which two configuration images differ: by the configuration
// file's key where a key shows it, else as the raw byte at its address.
struct ConfigDifference
{
    enum Kind { Time, Option, Byte };

    Kind kind = Byte;
    QString key;        // "pokles_zavor"; empty for a Byte
    int address = 0;
    int written = 0;    // seconds, 1/0 for an option (1: on), or the byte
    int read = 0;

    // In address order, a byte's options first and its other bits after;
    // empty when the exchanged bytes 16 to 31 agree.
    static QList<ConfigDifference> between(const ConfigImage &written, const ConfigImage &read);

    bool operator==(const ConfigDifference &o) const
    {
        return kind == o.kind && key == o.key && address == o.address && written == o.written && read == o.read;
    }
};
