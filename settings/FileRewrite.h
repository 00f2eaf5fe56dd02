#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The settings file written safely: a new file put in the old one's place at
// once, or, where the folder allows no new file, the old one rewritten in
// place; never a file left half written by a full disk or a size limit.
namespace FileRewrite {

enum class Presence { Missing, Opened, Unusable };

// Opens the file only when it is a regular file. A FIFO would block the open
// until a writer came, and opening a device can have effects of its own (a
// serial port raises DTR), so the kind is checked before opening.
Presence openRegular(QFile &file, const QString &path, QIODevice::OpenMode mode);

// The file at path becomes source's bytes [0, at), then insert, then
// source's bytes from at + removed to size; without a source (no file yet),
// just insert. False when it could not be written; the old file then stays
// as it was.
bool replace(const QString &path, QFile *source, qint64 size, qint64 at, qint64 removed, const QByteArray &insert);

} // namespace FileRewrite
