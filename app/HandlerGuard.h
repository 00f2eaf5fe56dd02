#pragma once

#include "MessageBoxes.h"
#include "PlatformError.h"

#include <QString>
#include <exception>

// Runs one handler. An error that escapes it ends the handler and is shown
// in the general error box; the program then goes on. Nothing may leave a
// slot by an exception, as Qt's event loop cannot pass one on.
template <typename Handler>
void runGuarded(Handler &&handler)
{
    try {
        handler();
    } catch (const PlatformError &error) {
        MessageBoxes::showError(error.message());
    } catch (const std::exception &error) {
        MessageBoxes::showError(QString::fromLocal8Bit(error.what()));
    }
}
