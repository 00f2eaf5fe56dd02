#pragma once

#include "AppState.h"

#include <memory>

class TMainForm1;
class TOKcommDlg;

// Sets the application title "Navelo CFG" and the program's icon.
void SetUpApplication();

// The program's state and its two windows, created in start-up order: the
// main window (whose creation opens the port or warns, before it is shown),
// then the hidden port dialog.
class NaveloProgram
{
public:
    NaveloProgram();
    ~NaveloProgram();

    AppState state;
    std::unique_ptr<TMainForm1> mainForm;
    std::unique_ptr<TOKcommDlg> commDlg;
};
