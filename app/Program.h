#pragma once

// Sets the application title "Navelo CFG" and the program's icon.
void setUpApplication();
