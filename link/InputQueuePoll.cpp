#include "InputQueuePoll.h"

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace InputQueuePoll {

#ifdef Q_OS_WIN
namespace {
constexpr DWORD ReadWaitMs = 20;
}
#endif

bool wanted()
{
#ifdef Q_OS_WIN
    return qEnvironmentVariableIntValue("NAVELO_WINE_SERIAL_POLL") == 1;
#else
    return false;
#endif
}

QByteArray takeQueued(QSerialPort &port)
{
#ifdef Q_OS_WIN
    const HANDLE handle = port.handle();
    COMSTAT status{};
    DWORD errors = 0;
    if (!ClearCommError(handle, &errors, &status) || status.cbInQue == 0)
        return {};
    QByteArray bytes(static_cast<qsizetype>(status.cbInQue), Qt::Uninitialized);
    // The port was opened for overlapped I/O; its read timeouts (no wait
    // between bytes) make the read end at once with what is there. The low
    // bit of the event keeps this read's completion out of the completion
    // port QSerialPort waits on, which would take it for one of its own.
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!done)
        return {};
    OVERLAPPED overlapped{};
    overlapped.hEvent = reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(done) | 1);
    DWORD got = 0;
    const bool read = ReadFile(handle, bytes.data(), status.cbInQue, nullptr, &overlapped)
                      || GetLastError() == ERROR_IO_PENDING;
    // Never wait long: when the port's own pending read took the bytes first,
    // this one would wait for more that may never come, and the program with
    // it. A read cut short leaves the bytes to the next look.
    if (read && WaitForSingleObject(done, ReadWaitMs) != WAIT_OBJECT_0) {
        CancelIoEx(handle, &overlapped);
        WaitForSingleObject(done, INFINITE);
    }
    if (!read || !GetOverlappedResult(handle, &overlapped, &got, FALSE))
        got = 0;
    CloseHandle(done);
    bytes.resize(static_cast<qsizetype>(got));
    return bytes;
#else
    Q_UNUSED(port);
    return {};
#endif
}

} // namespace InputQueuePoll
