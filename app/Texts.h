#pragma once

#include "PortCatalog.h"
#include "PortDiagnosis.h"
#include "TransferOutcome.h"

#include <QString>
#include <cstdint>

class QLocale;

// What the program says to its users, in one place. The engine and the
// channel report outcomes and causes; these turn them into the texts shown.
namespace Texts {

QString applicationTitle();     // "Navelo CFG"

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

QString soundFilesFilter();                     // the open dialog's third entry
QString soundFileIncomplete(const QString &nativePath);
QString soundFileEmpty(const QString &nativePath);

QString playSound();                            // "Přehrát zvuk"
QString fastTransfer();                         // "Rychlý přenos"
QString noAudioOutput();
QString audioFormatNotSupported();
QString audioOutputFailed(const QString &reason);

} // namespace Texts
