#include "Language.h"
#include "MainWindow.h"
#include "NaveloVersion.h"
#include "Program.h"
#include "Texts.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Language::installForSystem();
    // The executable's name for --version; setUpApplication() then gives the
    // windows their title.
    QApplication::setApplicationName(QStringLiteral("navelo-cfg"));
    QApplication::setApplicationVersion(QStringLiteral(NAVELO_VERSION));
    // Lets Wayland desktops match the window to the installed menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("cz.navelo.NaveloCfg"));
    QCommandLineParser parser;
    parser.setApplicationDescription(Texts::programDescription());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    setUpApplication();
    MainWindow window;
    window.show();
    return app.exec();
}
