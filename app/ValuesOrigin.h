#pragma once

#include <QString>

// Where the values the panel shows came from: the program's start-up values,
// a module (its firmware when it told it, and when), or a file; and whether
// the user changed them since. The status line says it, and a write of the
// start-up values asks first.
class ValuesOrigin
{
public:
    enum class Kind { Startup, Module, File };

    void setModule(const QString &firmware);
    void setFile(const QString &path);
    void setEdited() { m_edited = true; }

    Kind kind() const { return m_kind; }
    bool isEdited() const { return m_edited; }
    // "z modulu KV 1.10 (14:05)", "ze souboru prejezd.json", "výchozí
    // hodnoty", each with ", upraveno" after a change.
    QString text() const;

private:
    Kind m_kind = Kind::Startup;
    QString m_detail;   // the firmware, or the file's name
    QString m_time;     // a module's: when it was read
    bool m_edited = false;
};
