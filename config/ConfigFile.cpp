/*
 * Turns configuration values into JSON text and back, with ConfigField::all() deciding which keys
 * exist, their order and their ranges. load() reads a file and hands its text to parse(); save()
 * writes what toText() builds; assign() sets one value from a key=value text. Failures come back
 * as an Error that carries the key and what was found, and the first one ends the work; a default
 * Error means success.
 */
#include "ConfigFile.h"

#include "ConfigImage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cmath>

namespace ConfigFile {

namespace {

const char *const FormatKey = "format";
const char *const FormatVersionKey = "format_version";
const char *const VersionKey = "version";
const char *const ClampedKey = "clamped";

Error makeError(Error::Kind kind, const QString &key = QString())
{
    Error e;
    e.kind = kind;
    e.key = key;
    return e;
}

// The type and bounds go in even when the key is missing or its type is wrong, so that a message
// can say what would have been accepted.
Error rangeError(Error::Kind kind, const ConfigField &f, const QString &detail)
{
    Error e = makeError(kind, QLatin1String(f.key));
    e.expectedType = f.kind == ConfigField::Time ? Error::IntegerType : Error::BooleanType;
    e.minimum = f.minimum;
    e.maximum = f.maximum;
    e.detail = detail;
    return e;
}

QString shown(const QJsonValue &value)
{
    // A string is put between quotes as it is, without escapes, so this result suits messages;
    // jsonString() makes the form for a file.
    if (value.isString())
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    // QJsonDocument holds only an array or an object, so a single value is wrapped in an array and
    // the brackets are cut off again: [true] becomes true.
    QJsonArray wrapped{value};
    QByteArray text = QJsonDocument(wrapped).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

// A JSON number is a double; an integer is one without a fraction that fits an int.
bool integerOf(const QJsonValue &value, int *out)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // The range must be checked before the cast, because converting a double that doesn't fit an
    // int is undefined. 5.0 passes as 5; 5.5 does not.
    if (!std::isfinite(d) || std::floor(d) != d || d < -2147483648.0 || d > 2147483647.0)
        return false;
    *out = static_cast<int>(d);
    return true;
}

// Changes values only once the JSON value has passed its checks; on an error the old value stays.
// An Option takes only true or false here, so a 1 is a WrongType, unlike in assign().
Error setField(Values &values, const ConfigField &f, const QJsonValue &value)
{
    if (f.kind == ConfigField::Option) {
        if (!value.isBool())
            return rangeError(Error::WrongType, f, shown(value));
        values.setValue(f.id, value.toBool() ? 1 : 0);
        return Error();
    }
    int number = 0;
    if (!integerOf(value, &number))
        return rangeError(Error::WrongType, f, shown(value));
    if (number < f.minimum || number > f.maximum)
        return rangeError(Error::OutOfRange, f, QString::number(number));
    values.setValue(f.id, number);
    return Error();
}

// errno is taken right after the failing call; see SystemReason::ofFile.
Error fileError(const QString &path, int errorCode, const QString &systemText)
{
    Error e = makeError(Error::FileFailed);
    e.detail = systemText;
    e.reason = SystemReason::ofFile(path, errorCode, systemText);
    return e;
}

// Gives the text as a JSON string with its quotes, and with quotes and backslashes inside it
// escaped, by the same wrapping as in shown().
QString jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

// Every field starts at its design value, so a new object is complete before anything is read into
// it.
Values::Values()
{
    for (const ConfigField &f : ConfigField::all())
        m_values[f.id] = f.designValue;
}

// A predzvaneni byte of 50 becomes 40 here. The 50 is lost to the values; ClampedValue::in() on
// the same image still gives it.
Values Values::fromImage(const ConfigImage &image)
{
    Values values;
    // The window's fields hold nothing outside their ranges; neither does a file.
    for (const ConfigField &f : ConfigField::all())
        values.setValue(f.id, f.clamped(f.fromImage(image)));
    return values;
}

// Checks the keys, then the format and its version, then the optional keys, and last the fields.
// When a field fails, those before it in the table are already set and the rest keep their design
// values, so the values count only if the error is ok.
Parsed parse(const QByteArray &text)
{
    Parsed result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.error = makeError(Error::Malformed);
        result.error.offset = parseError.offset;
        result.error.detail = parseError.errorString();
        return result;
    }
    if (!document.isObject()) {
        result.error = makeError(Error::NotAnObject);
        return result;
    }
    const QJsonObject object = document.object();

    // An unknown key is reported before anything else: it is most often a
    // misspelt one, whose "missing" twin would only confuse.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (key != QLatin1String(FormatKey) && key != QLatin1String(FormatVersionKey)
            && key != QLatin1String(VersionKey) && key != QLatin1String(ClampedKey) && !ConfigField::find(key)) {
            result.error = makeError(Error::UnknownKey, key);
            return result;
        }
    }

    const QJsonValue format = object.value(QLatin1String(FormatKey));
    if (format.isUndefined()) {
        result.error = makeError(Error::MissingKey, QLatin1String(FormatKey));
        result.error.expectedType = Error::StringType;
        return result;
    }
    // A string with another tag is a WrongFormat; anything that isn't a string is a WrongType.
    if (!format.isString() || format.toString() != QLatin1String(FormatTag)) {
        result.error = makeError(format.isString() ? Error::WrongFormat : Error::WrongType, QLatin1String(FormatKey));
        result.error.expectedType = Error::StringType;
        result.error.detail = shown(format);
        return result;
    }
    const QJsonValue formatVersion = object.value(QLatin1String(FormatVersionKey));
    int versionNumber = 0;
    Error::Kind versionError = Error::None;
    if (formatVersion.isUndefined())
        versionError = Error::MissingKey;
    else if (!integerOf(formatVersion, &versionNumber))
        versionError = Error::WrongType;
    else if (versionNumber != FormatVersion)
        versionError = Error::WrongFormatVersion;
    if (versionError != Error::None) {
        result.error = makeError(versionError, QLatin1String(FormatVersionKey));
        result.error.expectedType = Error::IntegerType;
        // Just one version is accepted, so it is both bounds.
        result.error.minimum = result.error.maximum = FormatVersion;
        if (!formatVersion.isUndefined())
            result.error.detail = shown(formatVersion);
        return result;
    }
    const QJsonValue version = object.value(QLatin1String(VersionKey));
    if (!version.isUndefined()) {
        if (!version.isString()) {
            result.error = makeError(Error::WrongType, QLatin1String(VersionKey));
            result.error.expectedType = Error::StringType;
            result.error.detail = shown(version);
            return result;
        }
        result.version = version.toString();
    }
    // What the module held says nothing about what to write; only its form is checked.
    const QJsonValue clamped = object.value(QLatin1String(ClampedKey));
    if (!clamped.isUndefined() && !clamped.isArray()) {
        result.error = makeError(Error::WrongType, QLatin1String(ClampedKey));
        result.error.expectedType = Error::ListType;
        result.error.detail = shown(clamped);
        return result;
    }

    // A field left out is an error and doesn't fall back to its design value, which would
    // otherwise be taken as the file's own.
    for (const ConfigField &f : ConfigField::all()) {
        const QJsonValue value = object.value(QLatin1String(f.key));
        if (value.isUndefined()) {
            result.error = rangeError(Error::MissingKey, f, QString());
            return result;
        }
        const Error e = setField(result.values, f, value);
        if (!e.ok()) {
            result.error = e;
            return result;
        }
    }
    return result;
}

Parsed load(const QString &path)
{
    QFile file(path);
    // Cleared so that a value left by some earlier call isn't taken as the reason for this
    // failure.
    errno = 0;
    bool ok = file.open(QIODevice::ReadOnly);
    QByteArray text;
    if (ok) {
        text = file.readAll();
        // readAll() returns whatever it got, and an empty result may also be an empty file; only
        // error() tells a failed read.
        ok = file.error() == QFileDevice::NoError;
    }
    if (!ok) {
        const int code = errno;
        Parsed result;
        result.error = fileError(path, code, file.errorString());
        return result;
    }
    return parse(text);
}

QJsonArray clampedJson(const QList<ClampedValue> &clamped)
{
    QJsonArray list;
    for (const ClampedValue &c : clamped) {
        list.append(QJsonObject{{QStringLiteral("key"), QLatin1String(ConfigField::of(c.id).key)},
                                {QStringLiteral("held"), c.held},
                                {QStringLiteral("value"), c.value}});
    }
    return list;
}

QByteArray toText(const Values &values, const QString &version, const QList<ClampedValue> &clamped)
{
    // Built by hand because a QJsonObject sorts its keys by name; this way the format comes first
    // and the fields keep the table's order.
    QString text = QStringLiteral("{\n    \"%1\": \"%2\",\n    \"%3\": %4")
                       .arg(QLatin1String(FormatKey), QLatin1String(FormatTag), QLatin1String(FormatVersionKey))
                       .arg(FormatVersion);
    // An empty version leaves the key out, which parse() accepts. Both texts go into one arg()
    // call, so that a %1 inside the version isn't replaced.
    if (!version.isEmpty())
        text += QStringLiteral(",\n    \"%1\": %2").arg(QLatin1String(VersionKey), jsonString(version));
    for (const ConfigField &f : ConfigField::all()) {
        const int v = values.value(f.id);
        const QString value = f.kind == ConfigField::Option ? QLatin1String(v ? "true" : "false") : QString::number(v);
        text += QStringLiteral(",\n    \"%1\": %2").arg(QLatin1String(f.key), value);
    }
    if (!clamped.isEmpty()) {
        const QByteArray list = QJsonDocument(clampedJson(clamped)).toJson(QJsonDocument::Compact);
        text += QStringLiteral(",\n    \"%1\": %2").arg(QLatin1String(ClampedKey), QString::fromUtf8(list));
    }
    text += QStringLiteral("\n}\n");
    return text.toUtf8();
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
// before that leaves the old file as it was. A short write counts as a failure too.
Error save(const QString &path, const Values &values, const QString &version, const QList<ClampedValue> &clamped)
{
    QSaveFile file(path);
    const QByteArray text = toText(values, version, clamped);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        const int code = errno;
        return fileError(path, code, file.errorString());
    }
    return Error();
}

// Splits at the first equals sign and trims nothing, so a space before the sign becomes part of
// the key and gives UnknownKey. As in setField(), values changes only on success.
Error assign(Values &values, const QString &assignment)
{
    const qsizetype eq = assignment.indexOf(QLatin1Char('='));
    if (eq < 0)
        return makeError(Error::BadAssignment, assignment);
    const QString key = assignment.left(eq);
    const QString text = assignment.mid(eq + 1);
    const ConfigField *f = ConfigField::find(key);
    if (!f)
        return makeError(Error::UnknownKey, key);
    if (f->kind == ConfigField::Option) {
        const qsizetype word = booleanWords().indexOf(text.toLower());
        if (word < 0) {
            Error e = rangeError(Error::WrongType, *f, text);
            e.expectedType = Error::BooleanWordType;
            return e;
        }
        // Words for on stand at even positions and words for off at odd ones: "ano" at 4 gives 1,
        // "ne" at 5 gives 0.
        values.setValue(f->id, word % 2 == 0 ? 1 : 0);
        return Error();
    }
    // Decimal digits with an optional minus, nothing around them.
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,9}$"));
    if (!decimal.match(text).hasMatch())
        return rangeError(Error::WrongType, *f, text);
    // Nine digits at most fit an int, so this can't overflow. A longer number fails the pattern
    // and is a WrongType, not an OutOfRange.
    const int number = text.toInt();
    if (number < f->minimum || number > f->maximum)
        return rangeError(Error::OutOfRange, *f, text);
    values.setValue(f->id, number);
    return Error();
}

// assign() relies on this order: a new pair must have its on word first, and both in lower case,
// since the text is lowered before the search.
const QStringList &booleanWords()
{
    static const QStringList words = {QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("1"),
                                      QStringLiteral("0"),    QStringLiteral("ano"),   QStringLiteral("ne"),
                                      QStringLiteral("yes"),  QStringLiteral("no")};
    return words;
}

} // namespace ConfigFile
