#pragma once

#include <QString>

// "brodelCFG.ini": read and written the way the Windows profile functions do
// it, touching nothing in the file but the one value written. A file that
// starts with a UTF-16 (or UTF-8) byte order mark is read and written in that
// encoding; lines end at "\r\n", "\n" or a lone "\r"; a NUL ends a value.
// Anything at the path that is not a regular file (a FIFO, a device, a
// directory) reads as a missing file and is never written.
class SettingsFile
{
public:
    static constexpr const char *FileName = "brodelCFG.ini";

    // The directory where the file lives on this system: the Windows directory
    // on Windows, else $XDG_CONFIG_HOME or ~/.config.
    static QString defaultDirectory();
    // The file in that directory; on Windows this user's copy in
    // %LOCALAPPDATA%\VirtualStore instead when one exists or the Windows
    // directory cannot be written.
    static QString defaultPath();

    explicit SettingsFile(QString path = defaultPath());
    QString path() const { return m_path; }

    // Profile-style look-up; a missing file, section or key gives "".
    QString readString(const QString &section, const QString &key) const;
    // Key "COMserial" of section "Options" as an integer, 0 when absent or not a number.
    int readPortNumber() const;
    // Throws PlatformError("Unable to write to brodelCFG.ini") when the file cannot be written.
    void writePortNumber(int portNumber) const;
    // Replaces the first value of section/key, or adds it; nothing else in the file changes.
    // Throws PlatformError like writePortNumber; the old file then stays as it was.
    // The file is replaced atomically, or rewritten in place where its folder
    // allows no new file.
    void writeString(const QString &section, const QString &key, const QString &value) const;

    // The device of [Ports] COMn, or "" when the file names none.
    QString portDevice(int portNumber) const;
    // The device that COMn opens: on Windows the port name itself; elsewhere
    // the [Ports] entry when it names a usable device, else the system's
    // default for COMn.
    QString deviceForPort(int portNumber) const;
    // The number the program starts with: COMserial, COM1 when the file has none.
    int startPortNumber() const;
    // [Options] COMdevice: a device chosen by path or from the list, which
    // stands for every number; "" when none is stored or it names no usable
    // device. Older installations know nothing of it and go on opening
    // COMserial's number.
    QString chosenDevice() const;
    // [Options] LogFile: the record of operations, a relative name beside
    // this file; "" when none is set (the default).
    QString logFilePath() const;
    // [Options] TraceFile: the line trace, likewise; "" when none is set
    // (the default).
    QString traceFilePath() const;
    // Stores the trace's file; "" turns the trace off, and leaves a file
    // that never had one as it was.
    void writeTraceFile(const QString &path) const;
    // Stores the record's file ([Options] LogFile) likewise.
    void writeLogFile(const QString &path) const;
    // Stores the chosen device; "" empties the key, and leaves a file that
    // never had one as it was.
    void writeChosenDevice(const QString &device) const;

    // Text to integer: leading blanks, then an optional sign and decimal digits,
    // or "$", "x", "X", "0x", "0X" and hexadecimal digits; anything else, or a
    // number beyond 32 bits, gives 0. Hexadecimal 80000000 to FFFFFFFF wrap
    // to negative numbers, as a 32-bit integer holds them.
    static int parseInteger(const QString &text);

private:
    // A file named by an [Options] key, a relative name beside this file.
    QString optionFilePath(const QString &key) const;
    // Stores such a file; "" empties the key, and a file without it stays as it was.
    void writeOptionFile(const QString &key, const QString &path) const;

    QString m_path;
};
