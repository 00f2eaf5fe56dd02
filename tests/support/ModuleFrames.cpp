/*
 * Builds the module's frames as raw bytes and reduces a list of sent frames to those that do not
 * depend on timing. Command() lays out every frame; WithoutReadBacks() folds repeats first, then
 * matches whole passes against Reads() and Checks().
 */
#include "ModuleFrames.h"

#include <algorithm>

// Write(16, 0xF9), for example, gives the seven bytes 40 57 10 F9 10 30 2A.
QByteArray Command(char letter, quint8 p1, quint8 p2, quint8 p3)
{
    QByteArray frame("@");
    frame += letter;
    frame += char(p1);
    frame += char(p2);
    frame += char(p3);
    frame += "0*";
    return frame;
}

QByteArray Read(int address)
{
    return Command('R', quint8(address));
}

QByteArray Write(int address, int value)
{
    return Command('W', quint8(address), quint8(value), quint8(address));
}

QList<QByteArray> Reads()
{
    QList<QByteArray> frames;
    for (int a = 16; a <= 31; ++a)
        frames << Read(a);
    return frames;
}

// Only neighbours are compared: A A B A becomes A B A.
QList<QByteArray> Folded(const QList<QByteArray> &frames)
{
    QList<QByteArray> out;
    for (const QByteArray &f : frames) {
        if (out.isEmpty() || out.last() != f)
            out.append(f);
    }
    return out;
}

QList<QByteArray> Checks()
{
    QList<QByteArray> frames = Reads();
    std::reverse(frames.begin(), frames.end());
    return frames;
}

QList<QByteArray> WithoutReadBacks(const QList<QByteArray> &frames)
{
    const QList<QByteArray> folded = Folded(frames);
    const QList<QByteArray> reads = Reads();
    const QList<QByteArray> checks = Checks();
    QList<QByteArray> out;
    for (qsizetype i = 0; i < folded.size();) {
        // Dropped passes do not enter the output, so several read-backs in a row are all judged by
        // the same last kept frame.
        const QByteArray last = out.isEmpty() ? QByteArray() : out.last();
        const bool afterWrites = last.startsWith("@W") && quint8(last.at(2)) == 31;
        if (afterWrites && folded.mid(i, checks.size()) == checks) {
            i += checks.size();
            // A read-back right after the check starts where the check ended:
            // its first read is folded into the check's last.
            if (folded.mid(i, reads.size() - 1) == reads.mid(1))
                i += reads.size() - 1;
            continue;
        }
        // A first pass of reads is kept, and its last frame then lets the following passes be
        // dropped. An incomplete pass does not match and stays.
        const bool afterPass = last == reads.last() || afterWrites;
        if (afterPass && folded.mid(i, reads.size()) == reads) {
            i += reads.size();
            continue;
        }
        out << folded.at(i++);
    }
    return out;
}
