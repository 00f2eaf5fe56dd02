#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QWidget;
class TraceRecorder;
class TransferEngine;
class WindowPort;

// The window's line trace ([Options] TraceFile=): every byte on the window's
// line and the engine's view of each frame, written while it is on. Its menu
// item shows whether it is on; choosing it turns the trace off, or asks for
// its file and turns it on. Made after the port and the engine, and gone
// before them.
class WindowTrace : public QObject
{
    Q_OBJECT
public:
    // parent: the file dialog's.
    WindowTrace(WindowPort &port, TransferEngine &engine, QAction *item, QWidget *parent);
    ~WindowTrace() override;

    // The item's handler: off, or on in a file the user chooses.
    void choose();
    // On in `path`, the header naming the port and the engine's pacing.
    void start(const QString &path);
    void stop();
    bool isOn() const { return m_trace != nullptr; }

private:
    WindowPort &m_port;
    TransferEngine &m_engine;
    QAction *m_item;
    QWidget *m_parent;
    std::unique_ptr<TraceRecorder> m_trace;
};
