#pragma once

#include "JobTally.h"
#include "JobTemplate.h"
#include "PortCatalog.h"

#include <QList>
#include <QWidget>

class BenchRow;
class QCheckBox;
class QLabel;
class QTableWidget;
class WindowLog;
struct JobResult;

// "Série modulů…": a window of its own with a row per port, each running the
// same job on its own module side by side. The job is shown and cannot be
// changed here; every row keeps its result in view, so no box ever blocks
// the others. The rows' names are kept in the settings file ([Bench], one
// key per adapter: its USB serial number, else its by-path name).
class BenchWindow : public QWidget
{
    Q_OBJECT
public:
    BenchWindow(const QList<PortEntry> &ports, const JobTemplate &job, bool fast, WindowLog &log,
                QWidget *parent = nullptr);
    ~BenchWindow() override;

    const QList<BenchRow *> &rows() const { return m_rows; }
    const JobTally &tally() const { return m_tally; }
    // Rows whose job runs, by their names.
    QStringList runningRows() const;
    void startAll();
    void stopAll();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void addRow(int index, const PortEntry &port);
    void showRow(int index);
    void rowFinished(BenchRow *row, const JobResult &result);
    void setAutoStart(bool on);

    JobTemplate m_job;
    bool m_fast;
    WindowLog &m_log;
    QList<BenchRow *> m_rows;
    QTableWidget *m_table;
    QCheckBox *m_autoStart;
    QLabel *m_counters;
    JobTally m_tally;
};
