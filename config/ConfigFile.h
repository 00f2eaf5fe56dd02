#pragma once

#include "ClampedValue.h"
#include "ConfigControls.h"
#include "SystemReason.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class ConfigImage;

// The configuration file: one JSON object with exactly the format tag, its
// version and the five values the window shows. The command line writes and
// reads it, the window saves and loads it, and `read --json` prints it.
namespace ConfigFile {

inline constexpr const char *FormatTag = "kv8-config";
inline constexpr int FormatVersion = 1;

// The values of one file; setting a time keeps the number as given, so that
// the file's checks, not a clamp, decide what a value may be. They start at
// the window's design values.
class Values : public ConfigControls
{
public:
    Values();

    int value(ConfigField::Id id) const override { return m_values[id]; }
    void setValue(ConfigField::Id id, int value) override { m_values[id] = value; }

    // The image's bytes as the window shows them: times brought into range.
    static Values fromImage(const ConfigImage &image);

    bool operator==(const Values &other) const { return m_values == other.m_values; }
    bool operator!=(const Values &other) const { return !(*this == other); }

private:
    std::array<int, ConfigField::Count> m_values{};
};

struct Error
{
    enum Kind {
        None,
        FileFailed,         // the file cannot be opened, read or written; detail: the system's reason
        Malformed,          // not JSON; offset: where the parser gave up
        NotAnObject,        // JSON, but not one object
        MissingKey,
        UnknownKey,
        WrongType,          // key's value is not of its type (see expectedType)
        OutOfRange,         // key's integer beyond minimum..maximum
        WrongFormat,        // "format" is not "kv8-config"
        WrongFormatVersion, // "format_version" is not 1
        BadAssignment,      // a KEY=VALUE without "=" (for --set)
    };
    // BooleanWordType: a --set value, which also takes the words `read` prints.
    enum ValueType { NoType, IntegerType, BooleanType, BooleanWordType, StringType, ListType };

    Kind kind = None;
    QString key;
    ValueType expectedType = NoType;
    int minimum = 0;
    int maximum = 0;
    int offset = -1;
    QString detail;     // the value found, or the parser's or system's own words
    SystemReason reason;  // FileFailed: why the system refused the file

    bool ok() const { return kind == None; }
};

struct Parsed
{
    Values values;
    QString version;    // the module's, as `read` adds it; empty when absent
    Error error;
};

Parsed parse(const QByteArray &text);
Parsed load(const QString &path);

// The file's text, keys in the documented order; `version` only when not
// empty, and "clamped" (what the module held outside a range, as `read` adds
// it) only when there is any. parse() takes both and changes no value by them.
QByteArray toText(const Values &values, const QString &version = QString(),
                  const QList<ClampedValue> &clamped = {});
// Error::FileFailed with the system's words when the file cannot be written.
Error save(const QString &path, const Values &values, const QString &version = QString(),
           const QList<ClampedValue> &clamped = {});
// "clamped"'s entries: the key, the module's own value ("held") and the one
// the file holds ("value").
QJsonArray clampedJson(const QList<ClampedValue> &clamped);

// One change of the kind `write --set predzvaneni=12` asks for: the key
// must be a value key, the value a decimal integer in range or, for an
// option, one of booleanWords().
Error assign(Values &values, const QString &assignment);
// The words an option takes in a --set, on then off in each pair: true/false
// and 1/0, and what `read` prints, in Czech (ano/ne) and in English (yes/no).
const QStringList &booleanWords();

} // namespace ConfigFile
