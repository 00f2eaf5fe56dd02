#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// The configuration the simulated module starts with in the tests of whole
// programs: both options on (bits 1 and 2 clear, the other six at 1), times
// 12, 7 and 150 s, and in the held bytes values that look like frame bytes
// ('*', '@', '$', 'Y', '0') or the edges of a byte. `changes` (address to
// value) are other bytes, or these bytes changed.

// As kv8-sim's --config-init takes it.
QString StartInit(const QMap<int, int> &changes = {});
// The module's 256 bytes.
QByteArray StartMemory(const QMap<int, int> &changes = {});
// Bytes 16 to 31 written back, as W frames.
QList<QByteArray> Writes(const QMap<int, int> &changes = {});
