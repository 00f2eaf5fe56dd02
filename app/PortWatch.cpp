#include "PortWatch.h"

#include "PortCatalog.h"
#include "WindowPort.h"

#include <QFileInfo>
#include <QTimer>

PortWatch::PortWatch(WindowPort &port, std::function<bool()> idle, QString byIdDir, QObject *parent)
    : QObject(parent), m_port(port), m_idle(std::move(idle)), m_byIdDir(std::move(byIdDir)), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("PortWatch"));
    connect(m_timer, &QTimer::timeout, this, &PortWatch::look);
    // A port just opened has its names taken while its device is surely there.
    connect(&m_port, &WindowPort::changed, this, &PortWatch::look);
    m_timer->start(LookIntervalMs);
}

void PortWatch::forget()
{
    m_gone = false;
    m_openedDevice.clear();
    m_returnPath.clear();
}

void PortWatch::look()
{
    const PortSession &session = m_port.session();
    if (session.isOpen()) {
        m_gone = false;
        // The name that survives replugging is taken while the device is there.
        if (const QString device = session.channel().device(); device != m_openedDevice) {
            m_openedDevice = device;
            const QString stable = stablePathFor(device, m_byIdDir);
            m_returnPath = stable.isEmpty() ? device : stable;
        }
        return;
    }
    // A port closed for another reason than its device going is not ours;
    // one that went stays waited for, also after an open that came too soon.
    if (!m_gone && !session.wasLost())
        return;
    if (!m_gone) {
        m_gone = true;
        if (m_returnPath.isEmpty())
            m_returnPath = session.channel().device();
        emit gone();
    }
    if (m_returnPath.isEmpty() || !m_idle() || !QFileInfo::exists(m_returnPath))
        return;
    if (m_port.reopenReturned(m_returnPath)) {
        m_gone = false;
        emit returned();
    }
}
