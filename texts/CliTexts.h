#pragma once

#include "ClampedValue.h"
#include "PortDiagnosis.h"
#include "TraceSummary.h"
#include "TransferOutcome.h"

#include <QString>
#include <QStringList>

namespace ConfigFile {
class Values;
}

// What navelo-cli says, apart from the window's texts: their own translation
// context ("CliTexts"), so that each audience's texts are found together.
// Texts the window shares with the command line (the configuration file's
// errors, the length caption, the system's reasons) stay in Texts.
namespace CliTexts {

QString usage();
QString help(const QString &programVersion);  // usage, commands, options, exit codes
QString unknownCommand(const QString &name);
QString unknownOption(const QString &name);
QString badCommandLine(const QString &problem);
// `commands`: one command, or several joined by ", ".
QString optionNeedsCommand(const QString &option, const QString &commands);
QString optionNotForCommand(const QString &option, const QString &command);
QString missingArgument(const QString &command, const QString &argument);
QString extraArgument(const QString &argument);
QString writeNeedsOneSource();
QString programNeedsInput();
QString labelNeedsLog();

// Port name with its device ("COM3 (/dev/ttyUSB0)"), or the device alone.
QString portCaption(const QString &portName, const QString &device);
// The cause as the port dialog finds it, with a remedy for the command line.
QString portOpenFailed(const QString &portCaption, const PortDiagnosis &diagnosis);
QString portReason(const PortDiagnosis &diagnosis);
// One port of `ports`: the port dialog's line and what --port takes for it.
QString portLine(const QString &description, const QString &device);
QString noPorts();
QString portLost(const QString &portCaption);

// Why an operation failed, naming the module's port: for now, always that
// the module did not answer, after the window's retries.
// Why it failed, when the module answered in a way it should not have.
QString operationFailed(TransferOutcome outcome, const QString &portCaption,
                        TransferFailure::Cause cause = TransferFailure::Cause::NoReply);
QString versionLine(const QString &versionCaption);   // "verze modulu: KV 1.10"
// One line per value: caption, key, value and unit.
QStringList configurationLines(const ConfigFile::Values &values);
QString configurationSaved(const QString &nativePath);
// Times the module holds outside their ranges, as read (and printed) or
// written: each key with the module's value and the bound that stands for it.
QString clampedRead(const QList<ClampedValue> &clamped);
QString clampedWritten(const QList<ClampedValue> &clamped);
QString configurationWritten();
QString verified();
QString verifyFailed(const QString &portCaption);
// A key (or "adresa N" for a byte no key shows) with what went out and what came back.
QString verifyDifference(const QString &key, const QString &written, const QString &read);

QString soundFileFailed(const QString &nativePath, const QString &reason);
QString unknownSoundFormat();                  // the reasons of a sound file the import refuses
// A damaged file or one that ends early, with the library's words.
QString soundFileDamaged(const QString &detail);
QString soundFileEmpty();
// Said of a loaded sound before it goes: its cut, or that it is silent.
QString soundNote(const QString &nativePath, const QString &note);
// A (nearly) silent sound is not uploaded without --allow-silent.
QString soundSilentRefused(const QString &nativePath, const QString &note);
// With the window's length caption ("délka WAV: 0,36 s").
QString soundUploaded(const QString &nativePath, const QString &lengthCaption);
QString soundTestSent();

// `program`: its steps by their names in the JSON ("config", "verify", "sound").
QString stepCaption(const QString &step);
QString programDone(const QStringList &stepCaptions);
QString programStepFailed(const QString &stepCaption, const QStringList &doneCaptions);

// Stopped by a signal: "Přerušeno (SIGINT): " and what the module now holds.
QString interrupted(const QString &signalName, const QString &moduleState);
QString nothingSent();
QString moduleUnchanged(const QString &portCaption);
QString configurationPartial(const QString &portCaption);
QString configurationNotChecked(const QString &portCaption);
QString configurationOnly(const QString &portCaption);   // program: written, the sound not yet begun
QString soundIncomplete(const QString &portCaption, bool configurationWritten);

// The progress line's label for each phase of a command.
QString progressReading();
QString progressWriting();
QString progressVerifying();
QString progressUploading();
QString progressProgramming();

// trace-info: a trace file that cannot be read, and the summary's lines.
QString traceFileFailed(const QString &nativePath, const QString &reason);
QString traceFileInvalid(const QString &nativePath, int line);
QStringList traceSummaryLines(const QString &nativePath, const TraceFormat::Header &header,
                              const TraceSummary &summary);

// program on several ports (a bench), and module after module (--watch).
QString optionsExclusive(const QString &option, const QString &other);
QString countInvalid(const QString &value);
QString portGivenTwice(const QString &portCaption);
// One line of a port's progress or result: "COM3 (/dev/ttyUSB0): text".
QString benchLine(const QString &portCaption, const QString &text);
QString jobStarted();
QString moduleStarted(int number);           // --watch: the module's number in the series
QString moduleNumber(int number);            // "modul 3"
QString benchPassed(const QStringList &stepCaptions, double seconds);
QString benchFailed(const QString &reason, int exitCode);
QString failedStepShort(const QString &stepCaption);
QString stoppedShort();
QString portNotOpened();
QString waitingForModule();
QString changeModule();
QString tally(int done, int passed, int failed);

} // namespace CliTexts
