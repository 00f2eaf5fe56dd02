/*
 * Turns the argument list into a CliRequest. Runs of assignments after a --set are first spread
 * out, QCommandLineParser then splits options from positional arguments, the fields are filled,
 * and last the options and arguments are held against the command. The first fault found goes
 * through refuse(), which makes the action Usage, and nothing later replaces its message. A caller
 * therefore has to look at `action` first: the command and its arguments count only when it is
 * Run. No file or port is touched.
 */
#include "CliRequest.h"

#include "CliTexts.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace {

// `--set a=1 b=2` as the README's synopsis writes it: every KEY=VALUE right
// after a --set's value belongs to that --set. A path is never taken for
// one, since a key is a plain name.
QStringList setsExpanded(const QStringList &arguments)
{
    // Anchored at the start only, so the value may be anything: `a=` and `a=b=c` both match, while
    // `./a=1` does not.
    static const QRegularExpression assignment(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*="));
    QStringList out;
    bool afterSet = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // From `--` on everything is copied as it stands, the marker included, so that the parser
        // takes the rest as positional arguments.
        if (a == QLatin1String("--")) {
            out += arguments.mid(i);
            break;
        }
        // `afterSet` stays true here, so a run may have any length: `--set a=1 b=2 c=3` becomes
        // `--set a=1 --set b=2 --set c=3`. The first argument that is no assignment ends the run.
        if (afterSet && assignment.match(a).hasMatch()) {
            out << QStringLiteral("--set") << a;
            continue;
        }
        afterSet = false;
        out << a;
        // The value is copied unchecked and skipped by the loop. A `--set` at the very end has
        // none; it goes out alone and the parser reports the missing value.
        if (a == QLatin1String("--set") && i + 1 < arguments.size()) {
            out << arguments.at(++i);
            afterSet = true;
        } else if (a.startsWith(QLatin1String("--set="))) {
            // `--set=a=1` carries its own value, so the run begins without taking the next
            // argument.
            afterSet = true;
        }
    }
    return out;
}

// The table parse() searches by name. A command absent from it is refused as unknown, even if
// commandName() has a name for it.
constexpr CliRequest::Command Commands[] = {
    CliRequest::Command::Ports,   CliRequest::Command::Version, CliRequest::Command::Read,
    CliRequest::Command::Write,   CliRequest::Command::Upload,  CliRequest::Command::Program,
    CliRequest::Command::TestSound, CliRequest::Command::TraceInfo,
};

} // namespace

// Used both ways: parse() finds a command by comparing the typed word with these names. The empty
// string at the end is reached only by a value outside the enumerators.
QString CliRequest::commandName(Command command)
{
    switch (command) {
    case Command::Ports:
        return QStringLiteral("ports");
    case Command::Version:
        return QStringLiteral("version");
    case Command::Read:
        return QStringLiteral("read");
    case Command::Write:
        return QStringLiteral("write");
    case Command::Upload:
        return QStringLiteral("upload");
    case Command::Program:
        return QStringLiteral("program");
    case Command::TestSound:
        return QStringLiteral("test-sound");
    case Command::TraceInfo:
        return QStringLiteral("trace-info");
    }
    return QString();
}

// Overwrites an earlier message, so a caller that may come after another refusal has to check
// `action` first, as onlyWith() in parse() does.
void CliRequest::refuse(const QString &message)
{
    action = Action::Usage;
    usageError = message;
}

CliRequest CliRequest::parse(const QStringList &arguments)
{
    CliRequest r;
    // A plain search of the raw list. It holds for the early returns below (parse error, help,
    // version, no command); once a command is there, the parser's own answer replaces it.
    r.json = arguments.contains(QStringLiteral("--json"));

    QCommandLineParser parser;
    // Letters after one dash are short options, so `-ofile` is `-o` with the value `file`.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // The value name, the third argument, is what makes an option take a value. Options built from
    // names alone are flags.
    const QCommandLineOption portOption(QStringLiteral("port"), QString(), QStringLiteral("port"));
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"));
    const QCommandLineOption verifyOption(QStringLiteral("verify"));
    const QCommandLineOption fastOption(QStringLiteral("fast"));
    const QCommandLineOption allowSilentOption(QStringLiteral("allow-silent"));
    const QCommandLineOption setOption(QStringLiteral("set"), QString(), QStringLiteral("key=value"));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")}, QString(),
                                          QStringLiteral("file"));
    const QCommandLineOption configOption(QStringLiteral("config"), QString(), QStringLiteral("file"));
    const QCommandLineOption soundOption(QStringLiteral("sound"), QString(), QStringLiteral("file"));
    const QCommandLineOption logOption(QStringLiteral("log"), QString(), QStringLiteral("file"));
    const QCommandLineOption labelOption(QStringLiteral("label"), QString(), QStringLiteral("text"));
    const QCommandLineOption traceOption(QStringLiteral("trace"), QString(), QStringLiteral("file"));
    const QCommandLineOption portsOption(QStringLiteral("ports"), QString(), QStringLiteral("ports"));
    const QCommandLineOption watchOption(QStringLiteral("watch"));
    const QCommandLineOption countOption(QStringLiteral("count"), QString(), QStringLiteral("n"));
    const QCommandLineOption eventsOption(QStringLiteral("events"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringLiteral("version"));
    parser.addOptions({portOption, jsonOption, quietOption, verifyOption, fastOption, allowSilentOption, setOption,
                       outputOption, configOption, soundOption, logOption, labelOption, traceOption, portsOption,
                       watchOption, countOption, eventsOption, helpOption, versionOption});

    // parse() only returns false on an error, where process() would print and exit by itself. It
    // skips the first element as the program's name, so `arguments` has to begin with that, as
    // QCoreApplication::arguments() does.
    if (!parser.parse(setsExpanded(arguments))) {
        // The parser gives unknown names without dashes; they are put back by length, `x` as `-x`
        // and `foo` as `--foo`. An empty list means another error, such as a missing value, and
        // then the parser's text is used.
        const QStringList unknown = parser.unknownOptionNames();
        const QString name = unknown.isEmpty() ? QString()
                             : unknown.first().size() == 1 ? QStringLiteral("-") + unknown.first()
                                                           : QStringLiteral("--") + unknown.first();
        r.refuse(unknown.isEmpty() ? CliTexts::badCommandLine(parser.errorText()) : CliTexts::unknownOption(name));
        return r;
    }
    // Help goes before the version, and both before the command is looked at, so `nonsense --help`
    // still gives the help.
    if (parser.isSet(helpOption)) {
        r.action = Action::Help;
        return r;
    }
    if (parser.isSet(versionOption)) {
        r.action = Action::Version;
        return r;
    }

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        r.refuse(CliTexts::badCommandLine(
            CliTexts::missingArgument(QStringLiteral("navelo-cli"), QStringLiteral("PŘÍKAZ"))));
        return r;
    }
    const QString name = positional.takeFirst();
    r.arguments = positional;
    r.ports = parser.values(portOption);
    // Empty pieces are dropped: `--ports A,,B` adds A and B.
    for (const QString &list : parser.values(portsOption))
        r.ports += list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    r.watch = parser.isSet(watchOption);
    r.events = parser.isSet(eventsOption);
    r.json = parser.isSet(jsonOption);
    r.quiet = parser.isSet(quietOption);
    r.verify = parser.isSet(verifyOption);
    r.fast = parser.isSet(fastOption);
    r.allowSilent = parser.isSet(allowSilentOption);
    r.sets = parser.values(setOption);
    // Kept beside the value, since an option given with an empty value would otherwise look like
    // one not given.
    r.hasOutput = parser.isSet(outputOption);
    r.output = parser.value(outputOption);
    r.config = parser.value(configOption);
    r.sound = parser.value(soundOption);
    r.log = parser.value(logOption);
    r.hasLabel = parser.isSet(labelOption);
    r.label = parser.value(labelOption);
    r.trace = parser.value(traceOption);

    // The comparison is exact, so `Read` is not `read`.
    const auto *known = std::find_if(std::begin(Commands), std::end(Commands),
                                     [&](Command c) { return commandName(c) == name; });
    if (known == std::end(Commands)) {
        r.refuse(CliTexts::unknownCommand(name));
        return r;
    }
    r.command = *known;
    const Command c = r.command;
    const bool isWrite = c == Command::Write;
    const bool isProgram = c == Command::Program;
    // Refuses an option the command does not take. Only the first is reported, in the order of the
    // calls below: `read --verify --set a=1` names --verify.
    auto onlyWith = [&](bool given, const char *option, bool allowed, const char *commandsAllowed) {
        if (given && !allowed && r.action == Action::Run)
            r.refuse(CliTexts::optionNeedsCommand(QLatin1String(option), QLatin1String(commandsAllowed)));
    };
    onlyWith(r.verify, "--verify", isWrite || isProgram, "write, program");
    onlyWith(!r.sets.isEmpty(), "--set", isWrite, "write");
    onlyWith(r.hasOutput, "-o", c == Command::Read, "read");
    onlyWith(parser.isSet(configOption), "--config", isProgram, "program");
    onlyWith(parser.isSet(soundOption), "--sound", isProgram, "program");
    onlyWith(r.allowSilent, "--allow-silent", c == Command::Upload || isProgram, "upload, program");
    onlyWith(parser.isSet(portsOption), "--ports", isProgram, "program");
    onlyWith(r.watch, "--watch", isProgram, "program");
    onlyWith(r.events, "--events", isProgram, "program");
    // Needs both the command and the flag, so `program --count 3` without --watch is refused.
    onlyWith(parser.isSet(countOption), "--count", isProgram && r.watch, "program --watch");
    if (r.action != Action::Run)
        return r;
    if (r.events && r.json) {
        r.refuse(CliTexts::optionsExclusive(QStringLiteral("--events"), QStringLiteral("--json")));
        return r;
    }
    // Text and numbers too large for an int leave `number` false. 0 is refused as well, because a
    // count of 0 stands for no end.
    if (parser.isSet(countOption)) {
        bool number = false;
        r.count = parser.value(countOption).toInt(&number);
        if (!number || r.count < 1) {
            r.refuse(CliTexts::badCommandLine(CliTexts::countInvalid(parser.value(countOption))));
            return r;
        }
    }
    // Only `ports` and `trace-info` come in here. The first of the three options that was given is
    // named.
    if (!r.isModuleCommand()) {
        for (const QCommandLineOption *o : {&logOption, &labelOption, &traceOption}) {
            if (parser.isSet(*o)) {
                r.refuse(CliTexts::optionNotForCommand(QStringLiteral("--") + o->names().first(), name));
                return r;
            }
        }
    }

    // How many positional arguments the command takes. It stays 0 for a command without a branch
    // below, so `read x` is refused for its `x`.
    int wanted = 0;
    if (isWrite) {
        // Equal means both empty or both filled: neither a bare `write` nor `write f --set a=1`
        // has exactly one source.
        if (r.sets.isEmpty() == r.arguments.isEmpty()) {
            r.refuse(CliTexts::writeNeedsOneSource());
            return r;
        }
        wanted = r.sets.isEmpty() ? 1 : 0;
    } else if (c == Command::Upload) {
        if (r.arguments.isEmpty()) {
            r.refuse(CliTexts::missingArgument(name, QStringLiteral("ZVUK")));
            return r;
        }
        wanted = 1;
    } else if (c == Command::TraceInfo) {
        if (r.arguments.isEmpty()) {
            r.refuse(CliTexts::missingArgument(name, QStringLiteral("SOUBOR")));
            return r;
        }
        wanted = 1;
    } else if (isProgram && r.config.isEmpty() && r.sound.isEmpty()) {
        // Judged by content, so an empty file name counts as none given.
        r.refuse(CliTexts::programNeedsInput());
        return r;
    }
    // `wanted` is also the index of the first argument too many: for `upload a b` it is 1, and `b`
    // is named.
    if (r.arguments.size() > wanted)
        r.refuse(CliTexts::extraArgument(r.arguments.at(wanted)));
    return r;
}
