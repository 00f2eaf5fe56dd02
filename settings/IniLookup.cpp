/*
 * Walks the file once, line by line, and stops at the wanted key or at the header after its
 * section. The insertion point and line ending a write needs are gathered on the way.
 */
#include "IniLookup.h"

#include "IniLineReader.h"

IniLookup IniLookup::find(QIODevice &file, const QString &section, const QString &key)
{
    IniLookup found;
    found.size = file.size();
    if (!file.seek(0)) {
        found.failed = true;
        return found;
    }
    found.encoding = IniEncoding::detect(file.read(3));
    const QString sectionUnits = found.encoding.unitsOf(section);
    const QString keyUnits = found.encoding.unitsOf(key);
    IniLineReader reader(file, found.encoding, found.size, qMax(sectionUnits.size(), keyUnits.size()) + 1);
    found.textEnd = reader.textEnd();
    found.sectionEnd = found.textEnd;
    IniLine line;
    bool inSection = false;
    const qint64 unit = found.encoding.unitSize();
    while (reader.next(line)) {
        if (found.lineEnding.isEmpty() && line.endingUnits != 0)
            found.lineEnding = line.ending;
        found.lastLineTerminated = line.endingUnits != 0;
        // In bytes: a UTF-16 line at offset 2 with 9 units and "\r\n" ends at 2 + 11 * 2 = 24.
        const qint64 lineEnd = line.offset + (line.length + line.endingUnits) * unit;
        if (line.kind == IniLine::Section) {
            // Stopping here leaves lastLineTerminated describing this header; it is sure to mean
            // the file's last line only when the section was not found.
            if (inSection)
                return found;
            if (!found.sectionFound && line.named(sectionUnits)) {
                found.sectionFound = true;
                inSection = true;
                found.sectionEnd = lineEnd;
                found.sectionEndTerminated = line.endingUnits != 0;
            }
        } else if (inSection && line.kind == IniLine::Key) {
            // Blank and comment lines do not move this, so a new key goes above those before the
            // next header.
            found.sectionEnd = lineEnd;
            found.sectionEndTerminated = line.endingUnits != 0;
            if (line.named(keyUnits)) {
                found.keyFound = true;
                found.keyLine = line;
                return found;
            }
        }
    }
    found.failed = reader.failed();
    return found;
}
