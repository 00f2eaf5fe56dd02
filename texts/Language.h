#pragma once

#include <QStringList>

// The program speaks Czech, its texts' own language, to those who read
// Czech or Slovak, and English to everyone else.
namespace Language {

// True when the first of the user's languages that the program knows
// (Czech, Slovak, English) is Czech or Slovak. `uiLanguages` is in the
// user's order, as QLocale::uiLanguages() gives it ("cs-CZ", "en", "C").
bool prefersCzech(const QStringList &uiLanguages);

// Installs the English translation unless the system's languages prefer
// Czech. Call once, after the application object exists and before any
// text is made. Returns true when English was installed.
bool installForSystem();

} // namespace Language
