#pragma once

#include "JobTemplate.h"
#include "ModuleLine.h"
#include "PortCatalog.h"
#include "ProgressPace.h"

#include <QObject>
#include <QString>
#include <QTimer>

struct JobResult;

// One port of the bench: its own line to a module and the job on it, what
// the row shows (its name, the device, the module's firmware, the step, the
// share and time left, the last result and the last failure's reason), and
// "start when a module answers": while idle and armed it asks for the
// version about once a second and starts the job on an answer; after a job
// it re-arms only once the module there stops answering, so that no module
// is programmed twice.
class BenchRow : public QObject
{
    Q_OBJECT
public:
    enum class Result { None, Passed, Failed };

    BenchRow(const PortEntry &port, const QString &name, QObject *parent = nullptr);
    ~BenchRow() override;

    // What the bench keeps the row's name under: the adapter's USB serial
    // number, else its /dev/serial/by-path name (the USB socket), else its device.
    static QString nameKey(const PortEntry &port);

    const PortEntry &port() const { return m_port; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // The record's and the result's name of the row: its name, else its device.
    QString label() const { return m_name.isEmpty() ? m_port.path : m_name; }

    // Runs the job on the row's port; false when it runs already or the
    // port does not open (the reason then in the row).
    bool start(const JobTemplate &job, bool fast);
    // At the next frame boundary.
    void stop();
    bool isRunning() const;
    // Probes for a module about once a second while on.
    void setAutoStart(bool on, const JobTemplate &job, bool fast);

    QString firmware() const { return m_firmware; }
    QString step() const { return m_step; }
    int percent() const { return m_percent; }
    QString progressCaption() const { return m_progressCaption; }
    Result result() const { return m_result; }
    QString reason() const { return m_reason; }

signals:
    // Something the row shows changed.
    void changed();
    // A job ended (a probe's end is no job's end).
    void finished(const JobResult &result);

private:
    bool openPort();
    void startJob(const JobPlan &plan, bool probe);
    void probe();
    void ended();

    PortEntry m_port;
    QString m_name;
    ModuleLine m_line;
    ProgressPace m_pace;
    QTimer m_probeTimer;
    JobTemplate m_job;
    bool m_fast = false;
    bool m_probing = false;     // the running job is a probe
    bool m_armed = true;        // the next module that answers gets the job
    QString m_firmware;
    QString m_step;
    int m_percent = 0;
    QString m_progressCaption;
    Result m_result = Result::None;
    QString m_reason;
};
