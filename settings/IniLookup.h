#pragma once

#include "IniEncoding.h"
#include "IniLine.h"

#include <QIODevice>
#include <QString>

// Where a section and a key are in the file, and what a write needs to
// know of its lines. Only the first section of the name counts, and in it
// the first line of the key.
struct IniLookup
{
    static IniLookup find(QIODevice &file, const QString &section, const QString &key);

    IniEncoding encoding;
    bool sectionFound = false;
    bool keyFound = false;
    IniLine keyLine;
    // Just past the section's last header or key line: where a new key goes.
    qint64 sectionEnd = 0;
    bool sectionEndTerminated = true;
    QString lineEnding;
    bool lastLineTerminated = true;
    // Where text added at the end goes: the end of the file but for an odd
    // byte that ends a UTF-16 file.
    qint64 textEnd = 0;
    qint64 size = 0;
    bool failed = false;
};
