/*
 * Keeps one serial channel and the port number in use, resolving the number to a device at each
 * open.
 */
#include "PortSession.h"

#include "PortDevice.h"

PortSession::PortSession(DeviceResolver resolver) : m_resolver(std::move(resolver)) {}

bool PortSession::open(int portNumber)
{
    m_portNumber = portNumber;
    m_channel.close();
    return m_channel.open(deviceFor(portNumber));
}

void PortSession::close()
{
    m_channel.close();
}

QString PortSession::portName() const
{
    return PortDevice::portName(m_portNumber);
}

QString PortSession::deviceFor(int portNumber) const
{
    // Calling an empty std::function would throw, hence the test.
    return m_resolver ? m_resolver(portNumber) : PortDevice::defaultDevice(portNumber);
}
