#pragma once

#include "ConfigImage.h"
#include "EngineDriver.h"
#include "HeadlessView.h"
#include "ModuleJob.h"
#include "SerialChannel.h"
#include "SoundImage.h"
#include "TransferEngine.h"

#include <QObject>

class TraceRecorder;

// One port's own line to a module without a window: its serial channel, the
// engine with its images and view, the engine's driver (ticking while an
// operation runs) and a job on them. Each port of a bench has one.
class ModuleLine : public QObject
{
    Q_OBJECT
public:
    explicit ModuleLine(QObject *parent = nullptr);
    // Closes the port, which the trace notes.
    ~ModuleLine() override;

    // Shown every byte on the line and the engine's view of each frame; set
    // before open() so that the trace begins with the port.
    void setTrace(TraceRecorder *trace);

    SerialChannel &channel() { return m_channel; }
    const SerialChannel &channel() const { return m_channel; }
    EngineDriver &driver() { return m_driver; }
    ModuleJob &job() { return m_job; }

private:
    SerialChannel m_channel;
    ConfigImage m_config;
    SoundImage m_sound;
    HeadlessView m_view;
    TransferEngine m_engine;
    EngineDriver m_driver;
    ModuleJob m_job;
};
