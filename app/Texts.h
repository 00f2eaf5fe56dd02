#pragma once

#include "PortCatalog.h"
#include "PortDiagnosis.h"
#include "TransferOutcome.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class QLocale;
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

// The box shown when an operation ends; empty when none is shown.
QString outcomeText(TransferOutcome outcome);
// The warning kind of box for failures, the information kind for success.
bool outcomeIsWarning(TransferOutcome outcome);

// "Chyba otevření  COM" + n + two blanks: the warning when COMn cannot be opened.
QString portOpenFailed(int portNumber);
// The same first line with portName ("COM3", or the device chosen by path),
// then the cause and its remedy.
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
QString soundFileIncomplete(const QString &nativePath);
QString soundFileEmpty(const QString &nativePath);

QString playSound();                            // "Přehrát zvuk"
QString fastTransfer();                         // "Rychlý přenos"
QString noAudioOutput();
QString audioFormatNotSupported();
QString audioOutputFailed(const QString &reason);

// The configuration file, in the window and on the command line.
QString configKeyCaption(const QString &key);  // "čas předzvánění" for "predzvaneni"
// What is wrong with a file or a --set, naming the key and what it may hold;
// `source` is the file's native path or "--set".
QString configFileError(const QString &source, const ConfigFile::Error &error);
QString configFileFilter();                    // for the file dialogs

// navelo-cli.
QString cliUsage();
QString cliHelp(const QString &programVersion);  // usage, commands, options, exit codes
QString cliUnknownCommand(const QString &name);
QString cliUnknownOption(const QString &name);
QString cliBadCommandLine(const QString &problem);
QString cliOptionNeedsCommand(const QString &option, const QString &command);
QString cliMissingArgument(const QString &command, const QString &argument);
QString cliExtraArgument(const QString &argument);
QString cliWriteNeedsOneSource();
// Port name with its device ("COM3 (/dev/ttyUSB0)"), or the device alone.
QString cliPortCaption(const QString &portName, const QString &device);
// The cause as the port dialog finds it, with a remedy for the command line.
QString cliPortOpenFailed(const QString &portCaption, const PortDiagnosis &diagnosis);
QString cliPortReason(const PortDiagnosis &diagnosis);
// One port of `ports`: the port dialog's line and what --port takes for it.
QString cliPortLine(const QString &description, const QString &device);
QString cliNoPorts();
QString cliPortLost(const QString &portCaption);
// The module did not answer, after the window's retries, in this operation.
QString cliNoAnswer(TransferOutcome outcome);
QString cliVersionUnanswered();
QString cliVersionLine(const QString &versionCaption);   // "verze modulu: KV 1.10"
// One line per value: caption, key, value and unit.
QStringList cliConfigurationLines(const ConfigFile::Values &values);
QString cliConfigurationSaved(const QString &nativePath);
QString cliConfigurationWritten();
QString cliVerified();
QString cliVerifyFailed();
// A key (or "adresa N" for a byte no key shows) with what went out and what came back.
QString cliVerifyDifference(const QString &key, const QString &written, const QString &read);
QString cliSoundFileFailed(const QString &nativePath, const QString &reason);
QString cliUnknownSoundFormat();               // the reason when no "data" marker is found
// With the window's length caption ("délka WAV: 0.36 s").
QString cliSoundUploaded(const QString &nativePath, const QString &lengthCaption);
QString cliSoundTestSent();
// The progress line's label for each phase of a command.
QString cliProgressReading();
QString cliProgressWriting();
QString cliProgressVerifying();
QString cliProgressUploading();
QString cliTimeLeft(int seconds);              // "zbývá 1:05"

} // namespace Texts
