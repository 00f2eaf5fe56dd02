/*
 * Builds one port's line from the channel up, so that engine, driver and job each receive members
 * already constructed.
 */
#include "ModuleLine.h"

#include "TraceRecorder.h"

ModuleLine::ModuleLine(QObject *parent)
    : QObject(parent), m_engine(m_channel, m_view, m_config, m_sound),
      m_driver(m_channel, m_engine, EngineDriver::Ticking::WhileRunning),
      m_job(m_driver, m_view, m_config, m_sound)
{
}

ModuleLine::~ModuleLine()
{
    // Members are destroyed only after this body, so all of them still exist while the port
    // closes.
    m_channel.close();
}

void ModuleLine::setTrace(TraceRecorder *trace)
{
    m_channel.setTap(trace);
    m_engine.setWatcher(trace);
}
