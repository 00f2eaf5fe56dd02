/*
 * Writes a settings file into a temporary directory and points XDG_CONFIG_HOME at it. The variable
 * belongs to the whole process, so only one such object should live at a time.
 */
#include "SettingsDir.h"

#include <QDir>
#include <QFile>

SettingsDir::SettingsDir(const QByteArray &options, const QMap<int, QString> &ports)
    : m_dir(QDir::tempPath() + QStringLiteral("/nv-XXXXXX"))
{
    qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    write(options, ports);
}

SettingsDir::~SettingsDir()
{
    qunsetenv("XDG_CONFIG_HOME");
}

void SettingsDir::write(const QByteArray &options, const QMap<int, QString> &ports)
{
    // Non-empty options must end with a newline, or the section header would join their last line.
    QByteArray text = options;
    text += "[Ports]\n";
    // Without a device for 3, the line is COM3= followed by the missingDevice(3) path.
    for (int n = -5; n <= 20; ++n)
        text += "COM" + QByteArray::number(n) + '=' + ports.value(n, missingDevice(n)).toLocal8Bit() + '\n';
    QFile file(path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path()));
}

QString SettingsDir::missingDevice(int portNumber) const
{
    return m_dir.path() + QStringLiteral("/no-such-port-%1").arg(portNumber);
}

QString SettingsDir::path() const
{
    return m_dir.path() + QStringLiteral("/brodelCFG.ini");
}

QByteArray SettingsDir::contents() const
{
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
