#include "SettingsFile.h"

#include "FileRewrite.h"
#include "IniLookup.h"
#include "PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QTemporaryFile>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <utility>

namespace {

#ifdef Q_OS_WIN
const QString NewFileLineEnding = QStringLiteral("\r\n");
#else
const QString NewFileLineEnding = QStringLiteral("\n");
#endif

[[noreturn]] void failToWrite()
{
    throw PlatformError(QStringLiteral("Unable to write to ") + QLatin1String(SettingsFile::FileName));
}

} // namespace

QString SettingsFile::defaultDirectory()
{
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
    if (length > 0 && length <= MAX_PATH)
        return QDir::fromNativeSeparators(QString::fromWCharArray(buffer, static_cast<int>(length)));
    const QString root = qEnvironmentVariable("SystemRoot");
    return QDir::fromNativeSeparators(root.isEmpty() ? QStringLiteral("C:\\Windows") : root);
#else
    // Relative values of XDG_CONFIG_HOME are invalid and to be ignored.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.isEmpty() && QDir::isAbsolutePath(config))
        return QDir::cleanPath(config);
    return QDir::homePath() + QStringLiteral("/.config");
#endif
}

#ifdef Q_OS_WIN
namespace {

// Whether this user may change the file at `path`, or create one in
// `directory`: a 64-bit program gets no file virtualization, so under UAC
// the Windows directory is closed to it unless it runs elevated.
bool mayWriteIn(const QString &directory, const QString &path)
{
    QFile existing(path);
    if (existing.exists())
        return existing.open(QIODevice::ReadWrite);
    QTemporaryFile probe(directory + QStringLiteral("/brodelCFG-XXXXXX.tmp"));
    return probe.open();
}

} // namespace
#endif

QString SettingsFile::defaultPath()
{
    const QString directory = defaultDirectory();
    QString path = directory + QLatin1Char('/') + QLatin1String(FileName);
#ifdef Q_OS_WIN
    // The earlier 32-bit tool had Windows keep its file for each user in the
    // VirtualStore when the Windows directory was closed to it; most users'
    // settings are there. That copy is the file when it exists, and becomes
    // it (taking over the shared file's contents, as Windows would) when the
    // Windows directory cannot be written.
    const QString localAppData = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    if (localAppData.isEmpty())
        return path;
    const QString virtualStore =
        localAppData + QStringLiteral("/VirtualStore") + path.mid(path.indexOf(QLatin1Char(':')) + 1);
    if (QFileInfo::exists(virtualStore))
        return virtualStore;
    if (mayWriteIn(directory, path))
        return path;
    if (QFileInfo::exists(path) && QDir().mkpath(QFileInfo(virtualStore).absolutePath()))
        QFile::copy(path, virtualStore);
    return virtualStore;
#else
    return path;
#endif
}

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

QString SettingsFile::readString(const QString &section, const QString &key) const
{
    QFile file;
    if (FileRewrite::openRegular(file, m_path, QIODevice::ReadOnly) != FileRewrite::Presence::Opened)
        return QString();
    const IniLookup found = IniLookup::find(file, section, key);
    if (!found.keyFound)
        return QString();
    const IniLine &line = found.keyLine;
    QString value = line.value;
    if (line.valueLength >= 2 && (value.front() == u'"' || value.front() == u'\'') && line.valueLast == value.front())
        value = value.mid(1, line.valueLength - 2);
    value.truncate(IniLine::ValueLimit);
    return found.encoding.decode(value);
}

int SettingsFile::readPortNumber() const
{
    return parseInteger(readString(QStringLiteral("Options"), QStringLiteral("COMserial")));
}

void SettingsFile::writePortNumber(int portNumber) const
{
    writeString(QStringLiteral("Options"), QStringLiteral("COMserial"), QString::number(portNumber));
}

void SettingsFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        failToWrite();

    QFile source;
    const FileRewrite::Presence presence = FileRewrite::openRegular(source, m_path, QIODevice::ReadOnly);
    if (presence == FileRewrite::Presence::Unusable)
        failToWrite();
    const bool existing = presence == FileRewrite::Presence::Opened;
    IniLookup found;
    if (existing) {
        found = IniLookup::find(source, section, key);
        if (found.failed)
            failToWrite();
    }
    const QString eol = found.lineEnding.isEmpty() ? NewFileLineEnding : found.lineEnding;
    const qint64 unit = found.encoding.unitSize();

    // The new file is the old one with bytes [at, at + removed) replaced by
    // insert, which is in the file's own encoding.
    qint64 at = found.textEnd;
    qint64 removed = 0;
    QString text;
    if (found.keyFound) {
        const IniLine &line = found.keyLine;
        at = line.offset + line.valueStart * unit;
        if (line.hasEquals)
            removed = (line.valueEnd - line.valueStart) * unit;
        else
            text = QStringLiteral("=");
        text += value;
    } else if (found.sectionFound) {
        at = found.sectionEnd;
        if (!found.sectionEndTerminated)
            text = eol;
        text += key + u'=' + value + eol;
    } else {
        if (!found.lastLineTerminated)
            text = eol;
        text += u'[' + section + u']' + eol + key + u'=' + value + eol;
    }
    const QByteArray insert = found.encoding.encode(text);
    if (!FileRewrite::replace(m_path, existing ? &source : nullptr, found.size, at, removed, insert))
        failToWrite();
}

QString SettingsFile::optionFilePath(const QString &key) const
{
    const QString name = readString(QStringLiteral("Options"), key);
    if (name.isEmpty())
        return QString();
    return QFileInfo(m_path).absoluteDir().absoluteFilePath(name);
}

QString SettingsFile::logFilePath() const
{
    return optionFilePath(QStringLiteral("LogFile"));
}

QString SettingsFile::traceFilePath() const
{
    return optionFilePath(QStringLiteral("TraceFile"));
}

void SettingsFile::writeOptionFile(const QString &key, const QString &path) const
{
    if (path.isEmpty() && readString(QStringLiteral("Options"), key).isEmpty())
        return;
    writeString(QStringLiteral("Options"), key, path);
}

void SettingsFile::writeTraceFile(const QString &path) const
{
    writeOptionFile(QStringLiteral("TraceFile"), path);
}

void SettingsFile::writeLogFile(const QString &path) const
{
    writeOptionFile(QStringLiteral("LogFile"), path);
}
