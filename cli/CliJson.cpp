/*
 * Turns port, configuration, sound, transfer and trace data into Qt JSON values. The functions
 * keep no state between calls. differences() builds its entries from differenceKey() and
 * differenceValue(), and shown() turns such a value into text, so that both kinds of output can
 * rest on one conversion. A missing fact, such as a port's vendor id or a sound's full length, is
 * left out instead of getting a placeholder.
 */
#include "CliJson.h"

#include "ConfigDifference.h"
#include "PortCatalog.h"
#include "SoundImport.h"
#include "TraceSummary.h"

#include <cmath>

namespace CliJson {

// The switch has no default label, so a compiler that warns about unhandled enumerators points at
// a cause added later; until it gets a case it comes out as "other".
QString causeName(PortDiagnosis::Cause cause)
{
    switch (cause) {
    case PortDiagnosis::Cause::PermissionDenied: return QStringLiteral("permission_denied");
    case PortDiagnosis::Cause::Busy: return QStringLiteral("busy");
    case PortDiagnosis::Cause::NotPresent: return QStringLiteral("not_present");
    case PortDiagnosis::Cause::Other: break;
    }
    return QStringLiteral("other");
}

namespace {

// None has no name and gives an empty string, as would a kind without a case here.
QString errorKindName(ConfigFile::Error::Kind kind)
{
    using E = ConfigFile::Error;
    switch (kind) {
    case E::None: break;
    case E::FileFailed: return QStringLiteral("file");
    case E::Malformed: return QStringLiteral("malformed");
    case E::NotAnObject: return QStringLiteral("not_an_object");
    case E::MissingKey: return QStringLiteral("missing_key");
    case E::UnknownKey: return QStringLiteral("unknown_key");
    case E::WrongType: return QStringLiteral("wrong_type");
    case E::OutOfRange: return QStringLiteral("out_of_range");
    case E::WrongFormat: return QStringLiteral("wrong_format");
    case E::WrongFormatVersion: return QStringLiteral("wrong_format_version");
    case E::BadAssignment: return QStringLiteral("bad_assignment");
    }
    return QString();
}

} // namespace

// Only "kind" is set for every error. The other keys depend on what the error carries, so a reader
// of the JSON must test for them.
QJsonObject configError(const ConfigFile::Error &error)
{
    QJsonObject o{{QStringLiteral("kind"), errorKindName(error.kind)}};
    if (!error.key.isEmpty())
        o.insert(QStringLiteral("key"), error.key);
    // The limits belong to whole-number values; without this test other errors would show a range
    // that does not apply to them.
    if (error.expectedType == ConfigFile::Error::IntegerType) {
        o.insert(QStringLiteral("minimum"), error.minimum);
        o.insert(QStringLiteral("maximum"), error.maximum);
    }
    if (!error.detail.isEmpty())
        o.insert(QStringLiteral("value"), error.detail);
    // Offset 0 is a real position, the very first, so a negative number stands for none.
    if (error.offset >= 0)
        o.insert(QStringLiteral("offset"), error.offset);
    return o;
}

namespace {

// Divided last, so that 1.279 is the same double as the literal.
double rounded(double value, double perUnit)
{
    // With perUnit 1000, 1.2794 becomes 1279.4, then 1279, then 1.279. Multiplying by 0.001 at the
    // end could give a neighbouring double that prints with a tail of digits. std::round takes
    // halves away from zero, so -3.25 with perUnit 10 gives -3.3.
    return std::round(value * perUnit) / perUnit;
}

} // namespace

QJsonObject soundCut(const SoundImportResult &sound)
{
    QJsonObject o{{QStringLiteral("uploaded_seconds"), rounded(sound.uploadedSeconds, 1000)}};
    // A negative length left out means the source's length is unknown. Zero still passes and
    // reports that nothing was cut. The figures are rounded one by one, so the parts may miss the
    // total by a thousandth: 1.2794 and 0.0004 print as 1.279 and 0, their sum 1.2798 as 1.28.
    if (sound.leftOutSeconds() >= 0) {
        o.insert(QStringLiteral("left_out_seconds"), rounded(sound.leftOutSeconds(), 1000));
        o.insert(QStringLiteral("source_seconds"), rounded(sound.sourceSeconds, 1000));
    }
    return o;
}

QJsonObject soundPeak(const SoundImportResult &sound)
{
    QJsonObject o{{QStringLiteral("peak"), sound.peak}};
    // Complete silence has no finite decibel level, and JSON has no number for infinity.
    if (!sound.silent())
        o.insert(QStringLiteral("peak_db"), rounded(sound.peakDecibels(), 10));
    return o;
}

QJsonObject values(const ConfigFile::Values &values)
{
    QJsonObject o;
    // Driven by the field table, so a field added there appears here by itself. The table's order
    // does not show, because QJsonObject keeps its keys sorted.
    for (const ConfigField &f : ConfigField::all()) {
        const int v = values.value(f.id);
        if (f.kind == ConfigField::Option)
            o.insert(QLatin1String(f.key), v != 0);
        else
            o.insert(QLatin1String(f.key), v);
    }
    return o;
}

QJsonObject port(const PortEntry &entry)
{
    QJsonObject o{{QStringLiteral("system_name"), entry.systemName},
                  {QStringLiteral("path"), entry.path},
                  {QStringLiteral("stable_path"), entry.stablePath},
                  {QStringLiteral("description"), entry.description},
                  {QStringLiteral("manufacturer"), entry.manufacturer},
                  {QStringLiteral("serial_number"), entry.serialNumber},
                  {QStringLiteral("shown"), describePort(entry)}};
    // Zero would look like a real id, so an unknown one gets no key. JSON numbers are decimal:
    // 0x0403 prints as 1027.
    if (entry.vendorId)
        o.insert(QStringLiteral("vendor_id"), int(*entry.vendorId));
    if (entry.productId)
        o.insert(QStringLiteral("product_id"), int(*entry.productId));
    return o;
}

QString differenceKey(const ConfigDifference &difference)
{
    // The address is written in decimal although the byte's values are in hexadecimal: address 36
    // gives "adresa 36".
    if (difference.kind == ConfigDifference::Byte)
        return QStringLiteral("adresa %1").arg(difference.address);
    return difference.key;
}

QJsonValue differenceValue(const ConfigDifference &difference, int value)
{
    switch (difference.kind) {
    case ConfigDifference::Time:
        return value;
    case ConfigDifference::Option:
        return value != 0;
    case ConfigDifference::Byte:
        break;
    }
    // Two lower-case digits, padded with zero: 5 becomes "0x05" and 36 becomes "0x24".
    return QStringLiteral("0x%1").arg(value, 2, 16, QLatin1Char('0'));
}

QString shown(const QJsonValue &value)
{
    // The type tests must come before toInt(), which gives 0 for a bool or a string. It also gives
    // 0 for a fraction, so only whole numbers may arrive here.
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isString())
        return value.toString();
    return QString::number(value.toInt());
}

QJsonArray differences(const QList<ConfigDifference> &found)
{
    QJsonArray list;
    for (const ConfigDifference &d : found) {
        list.append(QJsonObject{{QStringLiteral("key"), differenceKey(d)},
                                {QStringLiteral("written"), differenceValue(d, d.written)},
                                {QStringLiteral("read"), differenceValue(d, d.read)}});
    }
    return list;
}

QJsonObject failure(const TransferFailure &failure)
{
    QString cause;
    switch (failure.cause) {
    case TransferFailure::Cause::None:
        // No failure gives an empty object, with neither "cause" nor "address".
        return QJsonObject();
    case TransferFailure::Cause::NoReply:
        cause = QStringLiteral("no_reply");
        break;
    case TransferFailure::Cause::RepliesSpoiled:
        cause = QStringLiteral("replies_spoiled");
        break;
    case TransferFailure::Cause::ValueNotHeld:
        cause = QStringLiteral("value_not_held");
        break;
    case TransferFailure::Cause::RepliesDisagree:
        cause = QStringLiteral("replies_disagree");
        break;
    }
    return QJsonObject{{QStringLiteral("cause"), cause}, {QStringLiteral("address"), failure.address}};
}

void addTraceSummary(QJsonObject &object, const TraceFormat::Header &header, const TraceSummary &summary)
{
    object.insert(QStringLiteral("program"), header.program);
    object.insert(QStringLiteral("port"), header.port);
    object.insert(QStringLiteral("device"), header.device);
    object.insert(QStringLiteral("pacing"), header.pacing);
    object.insert(QStringLiteral("start"), header.start);
    object.insert(QStringLiteral("frames"), summary.frames);
    object.insert(QStringLiteral("duration_ms"), summary.durationMs);
    QJsonObject delays;
    // The kind is the key, so two entries of the same kind would leave only the later one.
    for (const TraceSummary::Delays &d : summary.delays) {
        delays.insert(d.kind, QJsonObject{{QStringLiteral("count"), d.count},
                                          {QStringLiteral("min"), d.minMs},
                                          {QStringLiteral("median"), d.medianMs},
                                          {QStringLiteral("p95"), d.p95Ms},
                                          {QStringLiteral("max"), d.maxMs}});
    }
    // Inserted after the loop because insert() stores a copy; entries added to delays later would
    // not reach the object.
    object.insert(QStringLiteral("delays_ms"), delays);
    object.insert(QStringLiteral("late"), summary.late);
    object.insert(QStringLiteral("repeated"), summary.repeated);
    object.insert(QStringLiteral("spoiled"), summary.spoiled);
    object.insert(QStringLiteral("retries"), summary.retries);
    object.insert(QStringLiteral("bursts"), QJsonObject{{QStringLiteral("count"), summary.bursts.count},
                                                        {QStringLiteral("largest_bytes"), summary.bursts.largestBytes},
                                                        {QStringLiteral("median_gap_ms"), summary.bursts.medianGapMs}});
}

} // namespace CliJson
