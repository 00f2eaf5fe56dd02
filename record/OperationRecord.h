#pragma once

#include "TransferOutcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class ConfigImage;
struct PortIdentity;

// One operation on a module as the record keeps it. Empty fields are left
// out of the line: a version only when the module told it in this run,
// configuration bytes only when they were read or written.
struct OperationRecord
{
    QString program;            // "navelo-cli 1.0.0"
    QDateTime time;             // when the operation ended
    QString port;               // "COM3", or the device when chosen by path
    QString device;
    QString adapterSerial;      // the USB adapter's serial number, where the system gives one
    QString deviceById;         // /dev/serial/by-id/..., where there is one
    QString deviceByPath;       // /dev/serial/by-path/...: the USB socket
    QString firmware;           // "KV 1.10"
    QString operation;          // "version", "read", "write", "upload", "test-sound", "program"
    QString label;              // the user's own name for the module, e.g. the crossing's
    QByteArray configBefore;    // the sixteen bytes the module held before, as read
    QByteArray configAfter;     // the sixteen bytes a write sent, once it completed
    QByteArray configReadBack;  // what a check after the write found, when it differed
    std::optional<bool> verified;
    QString soundFile;          // the sound file's absolute path
    QByteArray soundSha256;
    int soundSamples = -1;      // the samples of the image that the upload sends
    double soundSeconds = 0;
    QStringList stepsDone;      // program: the steps that ended well, in order
    QString failedStep;         // program: the step that ended it
    QString outcome;            // "done", or what went wrong (outcomeName, or navelo-cli's error kind)
    std::optional<int> exitCode;
    std::optional<double> durationSeconds;  // a job of a bench: from its start to its end

    // The module's bytes 16 to 31 of an image.
    static QByteArray exchangedBytes(const ConfigImage &image);
    // "done" for a success, "no_answer" for a module that stopped answering,
    // "cancelled" for an operation stopped on request.
    static QString outcomeName(TransferOutcome outcome);
    // "navelo-cli 1.0.0": this program's name and version, as the record and
    // the line trace name it.
    static QString thisProgram();

    // The adapter's serial number and the device's /dev/serial names.
    void setPortIdentity(const PortIdentity &identity);

    // One line of compact JSON, without its newline, the fields in the order
    // above (time first), so that lines read alike.
    QByteArray toJsonLine() const;
};
