#pragma once

#include "SerialChannel.h"

#include <QString>
#include <functional>

// The line in use: which COMn it is, opening, reopening and closing it, and
// why the last open failed. The number in use stays set when its port fails
// to open, so that it is still stored and tried again at the next start.
class PortSession
{
public:
    // Which device COMn opens; PortDevice::defaultDevice unless set.
    using DeviceResolver = std::function<QString(int portNumber)>;

    explicit PortSession(DeviceResolver resolver = {});

    // Closes the port in use, if any, and opens COMn.
    bool open(int portNumber);
    void close();
    bool isOpen() const { return m_channel.isOpen(); }
    // The device went away while the port was open.
    bool wasLost() const { return m_channel.wasLost(); }

    int portNumber() const { return m_portNumber; }
    QString portName() const;
    QString deviceFor(int portNumber) const;
    const PortFailure &lastFailure() const { return m_channel.lastFailure(); }

    SerialChannel &channel() { return m_channel; }
    const SerialChannel &channel() const { return m_channel; }

private:
    DeviceResolver m_resolver;
    SerialChannel m_channel;
    int m_portNumber = 1;
};
