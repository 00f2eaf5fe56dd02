#pragma once

#include <QString>

class QWidget;

// The program's modal message boxes. Each is centred on the screen, sizes
// itself to its text and returns the button that ended it; the close box in
// the title bar ends any of them with Cancel.
namespace MessageBoxes {

enum class Answer { Ok, Cancel, Yes, No };

// The application title: the plain box's title and the general error box's.
QString applicationTitle();

Answer showWarning(const QString &text);        // "Warning", exclamation mark, OK
Answer showInformation(const QString &text);    // "Information", information sign, OK
// "Confirm", question mark, Yes / No (Escape); Enter gives `enter`.
Answer showConfirmation(const QString &text, Answer enter = Answer::Yes);
Answer showPlain(const QString &text);          // application title, no icon, OK

// The general error box for an error that ended a handler: application
// title, error icon, OK; the message gets a full stop when it ends in a
// character that sorts above it.
void showError(const QString &message);
QString withFullStop(const QString &message);

// The width below which a box's title would be cut in its title bar.
int minimumWidthForTitle(const QString &title);

// Moves a top-level window, frame included, to the middle of its screen.
void centreOnScreen(QWidget *window);
// Before a dialog is shown: its size as it asks, but no larger than its
// screen's free area, frame included, and centred there. A file dialog at a
// large scale otherwise runs off a small screen.
void fitOnScreen(QWidget *dialog);

} // namespace MessageBoxes
