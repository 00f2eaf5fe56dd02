#pragma once

#include <QByteArray>
#include <QList>

// The frames the module receives, written out as its log shows them, for
// comparing with what a program sent.

QByteArray Command(char letter, quint8 p1 = '0', quint8 p2 = '0', quint8 p3 = '0');
// The version query, a configuration write's finish, the sound test.
inline const QByteArray Version = Command('G');
inline const QByteArray Finish = Command('X');
inline const QByteArray SoundTest = Command('T');
// The configuration's frames: a read, a write, and the sixteen reads of a pass.
QByteArray Read(int address);
QByteArray Write(int address, int value);
QList<QByteArray> Reads();
// A write's check of what it wrote: the sixteen reads, the last address first.
QList<QByteArray> Checks();

// Frames in order with immediate repeats folded into one: a retry caused by
// a slow machine does not change which items went out in which order.
QList<QByteArray> Folded(const QList<QByteArray> &frames);

// Folded, and what the program adds of its own taken out: a write's check
// after its writes, and the careful read-backs, a pass of the sixteen reads
// right after the end of another pass of reads or writes or after a check
// (its first read then folded into the check's last). A busy computer,
// or the sanitizers' slowness, can make the program see a clean reply late;
// it then reads back what it doubts (at once, or after the check), and a
// test of the frames sent over a real line must allow that. When a check or
// a read-back is due and when not is held by tst_engine on its own clock.
QList<QByteArray> WithoutReadBacks(const QList<QByteArray> &frames);
