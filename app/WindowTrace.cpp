/*
 * Switches the line trace on and off by attaching one TraceRecorder to two sources, the port's
 * channel and the engine. Both are given a plain pointer while the recorder is owned here, so
 * start() attaches it after creation and stop() detaches it before destruction.
 */
#include "WindowTrace.h"

#include "MessageBoxes.h"
#include "OperationRecord.h"
#include "SettingsFile.h"
#include "Texts.h"
#include "TraceRecorder.h"
#include "TransferEngine.h"
#include "WindowPort.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>

WindowTrace::WindowTrace(WindowPort &port, TransferEngine &engine, QAction *item, QWidget *parent)
    : m_port(port), m_engine(engine), m_item(item), m_parent(parent)
{
}

WindowTrace::~WindowTrace()
{
    stop();
}

void WindowTrace::choose()
{
    // Turning off also clears the stored name. The destructor calls stop() alone, so a trace that
    // is on when the window closes keeps its name in the settings.
    if (m_trace) {
        stop();
        m_item->setChecked(false);
        SettingsFile().writeTraceFile(QString());
        return;
    }
    QFileDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("TraceDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(Texts::lineTraceFilter());
    dialog.setDefaultSuffix(QStringLiteral("trace"));
    MessageBoxes::fitOnScreen(&dialog);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (!chosen) {
        // A checkable menu item changes its tick as soon as it is clicked, so a cancelled dialog
        // has to take the tick back.
        m_item->setChecked(false);
        return;
    }
    const QString path = dialog.selectedFiles().first();
    start(path);
    SettingsFile().writeTraceFile(path);
}

void WindowTrace::start(const QString &path)
{
    // A running trace is detached and closed first; otherwise replacing m_trace would destroy a
    // recorder still in use.
    stop();
    TraceFormat::Header header;
    header.program = OperationRecord::thisProgram();
    header.port = m_port.label();
    header.pacing = TraceFormat::pacingName(m_engine.fastMode());
    m_trace = std::make_unique<TraceRecorder>(path, header);
    // Told once, after the step that met it: a box inside a send would run
    // ticks in the middle of the engine's step.
    m_trace->failed = [this, path](const SystemReason &reason) {
        // The text is composed at once because the reason is only a reference for this call, while
        // the box opens later from the event queue.
        const QString text = Texts::lineTraceFailed(QDir::toNativeSeparators(path), Texts::systemReason(reason));
        QMetaObject::invokeMethod(
            this, [text] { MessageBoxes::showWarning(text); }, Qt::QueuedConnection);
    };
    SerialChannel &channel = m_port.channel();
    channel.setTap(m_trace.get());
    m_engine.setWatcher(m_trace.get());
    // A port opened before the tap was set is announced to the recorder here.
    if (channel.isOpen())
        m_trace->begin(channel.device());
    m_item->setChecked(true);
}

void WindowTrace::stop()
{
    // Both pointers are cleared before the recorder goes. Without a trace this changes nothing, so
    // start() and the destructor call it unconditionally.
    m_port.channel().setTap(nullptr);
    m_engine.setWatcher(nullptr);
    m_trace.reset();
}
