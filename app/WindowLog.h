#pragma once

#include "TransferOutcome.h"
#include "WindowRecord.h"

#include <QString>

class ConfigImage;
class QWidget;

// The window's record of operations ([Options] LogFile=) as its commands use
// it: a line begun only when it can be written (the user is told why not,
// and the operation does not start), ended with its outcome, a line that
// cannot be written told in the operation's own box or in one of its own.
class WindowLog
{
public:
    WindowLog() : m_record(QString()) {}

    WindowRecord &record() { return m_record; }
    const WindowRecord &record() const { return m_record; }
    // path: the record's file, or "" for none; what is known of the module stays.
    void open(const QString &path);
    // "Záznam operací…": turns the record off, or asks for its file and
    // turns it on; the choice is kept in the settings file. Whether it is on.
    bool choose(QWidget *parent);

    // False, after a box that says why, when the record is on and its line
    // cannot be written: the operation must not start.
    bool begin(const QString &operation, const QString &port, const QString &device);
    // False when the line could not be written; boxText then tells it, or a
    // box of its own when there is none.
    bool end(const QString &outcome, QString *boxText = nullptr);
    // The line of the operation that ended with `outcome`, and what the
    // module is now known to hold (`config`, the engine's image): a failed or
    // stopped write leaves its configuration unknown.
    bool endOperation(TransferOutcome outcome, const ConfigImage &config, bool portLost, QString *boxText);

    // The failure to write the record's file at `path`, as its box says it.
    static QString failureText(const QString &path, const SystemReason &reason);

private:
    WindowRecord m_record;
};
