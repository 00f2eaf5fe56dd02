// navelo-cli: the configurator's commands from a shell or a script.

#include "CliProgram.h"
#include "Language.h"

#include <QCoreApplication>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Language::installForSystem();
    QCoreApplication::setApplicationName(QStringLiteral("navelo-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NAVELO_VERSION));
#ifdef Q_OS_WIN
    // The texts are printed as UTF-8, Czech or English.
    SetConsoleOutputCP(CP_UTF8);
#endif
    return Cli::run(QCoreApplication::arguments());
}
