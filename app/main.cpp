#include "Program.h"
#include "naveloMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    SetUpApplication();
    NaveloProgram program;
    program.mainForm->show();
    return app.exec();
}
