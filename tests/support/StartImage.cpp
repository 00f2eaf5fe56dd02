/*
 * Keeps one set of start bytes and renders it as option text, as a memory image and as write
 * frames. All three go through changed(), so the same changes give a test matching input and
 * expectations.
 */
#include "StartImage.h"

#include "ModuleFrames.h"

namespace {

// Made on first use: the tests build their own constants from it before
// main().
QMap<int, int> changed(const QMap<int, int> &changes)
{
    static const QMap<int, int> start{{16, 0xF9}, {17, 0x5A}, {18, 12},   {19, 7},    {20, 150}, {21, 0x2A},
                                      {22, 0x40}, {23, 0x24}, {24, 0x59}, {25, 0xFF}, {26, 0x30}, {27, 0x01},
                                      {28, 0x80}, {29, 0x7F}, {30, 0xA5}, {31, 0x0D}};
    QMap<int, int> bytes = start;
    // insert() replaces the value of an address already there and adds a new one otherwise.
    for (auto c = changes.begin(); c != changes.end(); ++c)
        bytes.insert(c.key(), c.value());
    return bytes;
}

} // namespace

QString StartInit(const QMap<int, int> &changes)
{
    const QMap<int, int> bytes = changed(changes);
    QStringList pairs;
    // Address 18 with value 12 becomes "18=0x0c"; QMap keeps the pairs in ascending address order.
    for (auto b = bytes.begin(); b != bytes.end(); ++b)
        pairs << QStringLiteral("%1=0x%2").arg(b.key()).arg(b.value(), 2, 16, QLatin1Char('0'));
    return pairs.join(QLatin1Char(','));
}

QByteArray StartMemory(const QMap<int, int> &changes)
{
    QByteArray memory(256, '\0');
    const QMap<int, int> bytes = changed(changes);
    // Addresses must lie in 0 to 255 to index the array.
    for (auto b = bytes.begin(); b != bytes.end(); ++b)
        memory[b.key()] = char(b.value());
    return memory;
}

QList<QByteArray> Writes(const QMap<int, int> &changes)
{
    const QMap<int, int> bytes = changed(changes);
    QList<QByteArray> frames;
    // Changes outside 16 to 31 produce no frame.
    for (int address = 16; address <= 31; ++address)
        frames << Write(address, bytes.value(address));
    return frames;
}
