/*
 * Builds one operation's record as a single JSON object on one line. The helpers turn the
 * program's identity, the configuration image, the port's identity and the engine's outcome into
 * the plain strings and bytes a record holds; toJsonLine() then writes the fields in a fixed
 * order. A field with nothing to say is left out, so a reader must take a missing key as "not
 * known" or "not applicable".
 */
#include "OperationRecord.h"

#include "ConfigImage.h"
#include "PortCatalog.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

QString OperationRecord::thisProgram()
{
    return QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
}

QByteArray OperationRecord::exchangedBytes(const ConfigImage &image)
{
    QByteArray bytes;
    for (int a = ConfigImage::FirstExchanged; a <= ConfigImage::LastExchanged; ++a)
        bytes.append(static_cast<char>(image[a]));
    return bytes;
}

void OperationRecord::setPortIdentity(const PortIdentity &identity)
{
    adapterSerial = identity.serialNumber;
    deviceById = identity.byId;
    deviceByPath = identity.byPath;
}

// Without a default label, a compiler that checks switches over enums can point out a new outcome
// not handled here. A value outside the list gives an empty string, and toJsonLine() leaves an
// empty outcome out.
QString OperationRecord::outcomeName(TransferOutcome outcome)
{
    switch (outcome) {
    case TransferOutcome::ConfigRead:
    case TransferOutcome::ConfigWritten:
    case TransferOutcome::SoundUploaded:
        return QStringLiteral("done");
    case TransferOutcome::VersionUnanswered:
    case TransferOutcome::ConfigReadFailed:
    case TransferOutcome::ConfigWriteFailed:
    case TransferOutcome::SoundEraseFailed:
    case TransferOutcome::SoundBlockFailed:
        return QStringLiteral("no_answer");
    case TransferOutcome::ConfigWriteMismatch:
        return QStringLiteral("verify");
    case TransferOutcome::Cancelled:
        return QStringLiteral("cancelled");
    }
    return QString();
}

namespace {

// "f9 5a 0c ...": the bytes as a technician compares them with a dump.
QString hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace

QByteArray OperationRecord::toJsonLine() const
{
    // QJsonObject sorts its keys; the line keeps its own order.
    QByteArray line;
    // QJsonDocument serializes only arrays and objects, so the value goes into a one-element array
    // and the brackets are cut off again: 7 becomes [7], then 7. Strings get their escapes this
    // way, so a line break in a label cannot split the record. Keys are not escaped and must be
    // plain literals.
    auto insert = [&](const char *key, const QJsonValue &value) {
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        line += (line.isEmpty() ? "{\"" : ",\"") + QByteArray(key) + "\":" + wrapped.mid(1, wrapped.size() - 2);
    };
    auto text = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            insert(key, value);
    };
    auto bytes = [&](const char *key, const QByteArray &value) {
        if (!value.isEmpty())
            insert(key, hexBytes(value));
    };
    // With its offset, so that lines from several machines or seasons compare.
    QDateTime at = time;
    // ISODate writes no offset for a local time. Giving the copy its own offset keeps the same
    // clock reading and adds a suffix such as +02:00.
    at.setOffsetFromUtc(time.offsetFromUtc());
    insert("time", at.toString(Qt::ISODate));
    text("program", program);
    text("port", port);
    text("device", device);
    text("adapter_serial", adapterSerial);
    text("device_by_id", deviceById);
    text("device_by_path", deviceByPath);
    text("firmware", firmware);
    text("operation", operation);
    text("label", label);
    bytes("config_before", configBefore);
    bytes("config_after", configAfter);
    bytes("config_read_back", configReadBack);
    // Tested for presence, not truth: a false result is written too.
    if (verified)
        insert("verified", *verified);
    text("sound_file", soundFile);
    if (!soundSha256.isEmpty())
        insert("sound_sha256", QString::fromLatin1(soundSha256.toHex()));
    // A negative count means no sound; zero samples are still recorded.
    if (soundSamples >= 0) {
        insert("sound_samples", soundSamples);
        insert("sound_seconds", std::round(soundSeconds * 1000) / 1000);
    }
    // When the very first step fails, this writes an empty list beside failed_step.
    if (!stepsDone.isEmpty() || !failedStep.isEmpty())
        insert("steps_done", QJsonArray::fromStringList(stepsDone));
    text("failed_step", failedStep);
    text("outcome", outcome);
    if (exitCode)
        insert("exit_code", *exitCode);
    // Rounded to milliseconds: 1.23456 becomes 1235 / 1000, written as 1.235.
    if (durationSeconds)
        insert("duration_seconds", std::round(*durationSeconds * 1000) / 1000);
    return line + '}';
}
