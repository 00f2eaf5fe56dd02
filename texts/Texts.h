#pragma once

#include "ClampedValue.h"
#include "ConfigField.h"
#include "PortCatalog.h"
#include "PortDiagnosis.h"
#include "TransferOperation.h"
#include "TransferOutcome.h"

#include <QString>
#include <QStringList>
#include <cstdint>

struct ConfigDifference;
struct SoundImportResult;

class QLocale;
class SystemReason;
struct SoundImportResult;
namespace ConfigFile {
class Values;
struct Error;
}

// What the program says to its users, in one place. The engine and the
// channel report outcomes and causes; these turn them into the texts shown.
namespace Texts {

QString applicationTitle();     // "Navelo CFG"
QString programDescription();   // for navelo-cfg --help

// The titles of the message boxes.
QString warningTitle();         // "Warning"
QString informationTitle();     // "Information"
QString confirmationTitle();    // "Confirm"

// The box shown when an operation ends (a warning for a failure, see
// isFailure); empty when none is shown.
QString outcomeText(TransferOutcome outcome);
// The line below a failure's first one: why, as the engine found it at the
// item it stopped at; for a value not held, what the write's check found, by
// key (differences of what was written and what the module holds).
QString failureCause(const TransferFailure &failure, const QList<ConfigDifference> &differences);

// The warning when a port cannot be opened: "Chyba otevření  " + portName
// ("COM3", or the device chosen by path) + two blanks, then the cause and
// its remedy.
QString portOpenFailed(const QString &portName, const PortDiagnosis &diagnosis);
// Added to the failure of the first command after the adapter was pulled out.
QString portLost(const QString &portName, const QString &device);

// The port dialog.
QString portListLabel();                       // "Porty v systému:"
QString portPathLabel();                       // "Zařízení:"
QString portPathToolTip();
// Why a typed device is refused before any open is tried.
QString deviceNameRefused(DeviceNameProblem problem, const QString &device);
// Asked when a device chosen in the dialog does not open.
QString confirmKeepDevice(const QString &device);

QString versionUnknown();                      // "??"
QString versionCaption(std::uint8_t version);  // "KV " major "." minor: 0x1A gives "KV 1.10"

QString confirmSoundUpload();                  // "Uložit zvuková data ? "
// The same first line, then the file and the length the upload sends, and on
// lines of their own a cut (soundCutNote) and a (nearly) silent sound
// (soundSilentNote).
QString confirmSoundUpload(const QString &fileName, const SoundImportResult &sound, const QLocale &locale);
// The same first line, then that the module's sound will be replaced by silence.
QString confirmSilenceUpload();
// Asked when the window is closed while a transfer runs, with what the
// module will be left holding after a write or an upload.
QString confirmCloseDuringTransfer(TransferOperation operation);

// Stopping a transfer: the button, and what the module holds after an
// operation that was stopped or failed part-way.
QString cancelButton();                         // "Přerušit"
QString moduleStateAfter(TransferOperation operation);

// The progress beside the bar: "7 %", and once known "7 %  zbývá 2:54".
QString progressCaption(int percent, int secondsLeft);
QString timeLeft(int seconds);                  // "zbývá 1:05"

// The status line under the controls.
QString portStatus(const QString &portName, const QString &device);   // "COM3 – /dev/ttyUSB0"
// The adapter went away, and the port is opened again when it is back; and when it is.
QString portGoneStatus(const QString &portName, const QString &device);
QString portReturned(const QString &portName, const QString &device);
// On the result line, whose whole width it needs, while the adapter is away.
QString portGoneAdvice();
QString portClosedStatus(const QString &portName, const QString &device, const PortDiagnosis &diagnosis);
QString firmwareStatus(const QString &versionCaption);                // "verze modulu: KV 1.10"
// The last result and when it came: "Konfigurace načtena 14:02".
QString resultStatus(const QString &result, const QString &time);
// An operation's end in a few words; for an unanswered version query the port.
QString outcomeSummary(TransferOutcome outcome, const QString &portName, const QString &device);
QString versionSummary();                       // "Verze modulu zjištěna"
QString soundTestSent();                        // "Test zvuku: povel odeslán"
QString versionButtonToolTip(const QString &key); // "Zjistí verzi modulu (F6)"
QString soundFileStatus(const QString &fileName);
// A typed time outside its field's range, as the field then reads it.
QString valueClamped(const QString &field, const QString &typed, int minimum, int maximum, int value);
QString rangeToolTip(int minimum, int maximum);  // "rozsah 3 až 40 s"
// Times the module holds outside the window's ranges, each with the module's
// own value and the bound the window shows: "… čas předzvánění 0 s → 3 s".
QString clampedStatus(const QList<ClampedValue> &clamped);
// Added to the start-up port warning when other serial ports are present:
// the one, or several to choose from.
QString adaptersPresent(const QStringList &ports);

QString fileOpenFailed(const QString &nativePath);
QString unknownSoundFormat(const QString &nativePath);

// "délka WAV: " + the first four characters of k / 22010 in the locale's
// general format + " s".
QString lengthCaption(int finalIndex, const QLocale &locale);
// The same form for a decoded sound: the seconds the upload sends, and on a
// second line the source's own length when the module's memory cut it.
QString decodedLengthCaption(double uploadedSeconds, double sourceSeconds, bool cut, const QLocale &locale);

QString wavFilesFilter();                       // the open dialog's entries, in order
QString allFilesFilter();
QString soundFilesFilter();
QString soundFileEmpty(const QString &nativePath);
// A file whose content is damaged or ends early: named, said in the user's
// language, with the library's own words as a detail.
QString soundFileDamaged(const QString &nativePath, const QString &detail);
// A file the system could not read: named, with the system's reason.
QString soundFileUnreadable(const QString &nativePath, const QString &reason);

// Said before a sound goes to the module, in the window's upload question and
// on navelo-cli's stderr: how much of a file cut to the module's memory goes
// and how much is left out, and that a (nearly) silent sound would not be
// heard. Each one line; empty when it does not apply.
QString soundCutNote(const SoundImportResult &sound, const QLocale &locale);
QString soundSilentNote(const SoundImportResult &sound, const QLocale &locale);

QString playSound();                            // "Přehrát zvuk"
QString fastTransfer();                         // "Rychlý přenos"
QString noAudioOutput();
QString audioFormatNotSupported();
QString audioOutputFailed(const QString &reason);

// The configuration file, in the window and on the command line.
QString configKeyCaption(const QString &key);  // "čas předzvánění" for "predzvaneni"
// The window's caption of a field's control ("[s]  čas  předzvánění"), and
// what assistive technology reads of it (empty when the caption says all).
QString configFieldLabel(ConfigField::Id id);
QString configFieldDescription(ConfigField::Id id);
// What is wrong with a file or a --set, naming the key and what it may hold;
// `source` is the file's native path or "--set".
QString configFileError(const QString &source, const ConfigFile::Error &error);
QString configFileFilter();                    // for the file dialogs

// What a key may hold, as error messages and help say it: "celé číslo 3 až 40".
QString allowedValues(const ConfigFile::Error &error);
// Who holds a busy port: "jiný program", with its name and PID when the
// lock file or /proc tell them.
QString portHolder(const PortDiagnosis &diagnosis);

// The system's reason in the user's language where it is a common one (a
// missing file, a refused permission, a folder given as a file, a device in
// use); else the system's own words.
QString systemReason(const SystemReason &reason);

// The length caption of a loaded sound, the same in the window and on the
// command line.
QString soundLengthCaption(const SoundImportResult &result, const QLocale &locale);

// The record of operations ([Options] LogFile=, navelo-cli --log).
QString operationLogFailed(const QString &nativePath, const QString &reason);
QString operationNotStarted();

// The line trace ([Options] TraceFile=, navelo-cli --trace).
QString lineTrace();                            // "Záznam komunikace…"
QString lineTraceFilter();
// A trace that cannot be written: said once, the transfer goes on.
QString lineTraceFailed(const QString &nativePath, const QString &reason);

} // namespace Texts
