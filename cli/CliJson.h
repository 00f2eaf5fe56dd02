#pragma once

#include "ConfigFile.h"
#include "PortDiagnosis.h"
#include "TransferOutcome.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

struct ConfigDifference;
struct SoundImportResult;
struct TraceSummary;
namespace TraceFormat {
struct Header;
}
struct PortEntry;

// The JSON forms of navelo-cli's facts: what --json prints besides plain
// values, named as the README documents them.
namespace CliJson {

// "permission_denied", "busy", "not_present", "other".
QString causeName(PortDiagnosis::Cause cause);
// The "error" object of a bad configuration file or --set.
QJsonObject configError(const ConfigFile::Error &error);
// The five values, keyed as in the configuration file.
QJsonObject values(const ConfigFile::Values &values);
// A sound cut to the module's memory: "uploaded_seconds", "left_out_seconds"
// and "source_seconds" (the last two only when the file tells its length).
QJsonObject soundCut(const SoundImportResult &sound);
// A (nearly) silent sound's "peak" (steps of 128 from silence) and, when not
// all silence, "peak_db" (below full scale, negative).
QJsonObject soundPeak(const SoundImportResult &sound);
// One port of `ports`.
QJsonObject port(const PortEntry &entry);

// A difference's key: the file's key, or "adresa N" for a byte no key shows.
QString differenceKey(const ConfigDifference &difference);
// A value of a difference: seconds, true/false for an option, "0x24" for a byte.
QJsonValue differenceValue(const ConfigDifference &difference, int value);
// The same value as a line of text shows it.
QString shown(const QJsonValue &value);
QJsonArray differences(const QList<ConfigDifference> &found);
// Why a transfer failed, for its "error" object: "cause" ("no_reply",
// "replies_spoiled", "replies_disagree") and the "address" it stopped at.
QJsonObject failure(const TransferFailure &failure);

// trace-info's figures, added to the command's object: the header, the
// delays per kind of command (milliseconds), the counts and the bursts.
void addTraceSummary(QJsonObject &object, const TraceFormat::Header &header, const TraceSummary &summary);

} // namespace CliJson
