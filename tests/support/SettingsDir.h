#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

// "brodelCFG.ini" in a directory of its own, reached through XDG_CONFIG_HOME
// for as long as this object lives. Every COMn a test may reach (-5 to 20) is
// mapped to a given device or to a path that does not exist, so no real port
// is ever opened.
class SettingsDir
{
public:
    explicit SettingsDir(const QByteArray &options = QByteArray(), const QMap<int, QString> &ports = {});
    ~SettingsDir();

    // Replaces the file: `options` first, then the [Ports] section.
    void write(const QByteArray &options, const QMap<int, QString> &ports);
    QString missingDevice(int portNumber) const;
    QString path() const;
    QString dir() const { return m_dir.path(); }
    QByteArray contents() const;

private:
    // Short paths, so that the port dialog shows them whole.
    QTemporaryDir m_dir;
};
