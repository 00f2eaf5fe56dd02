#pragma once

#include <QWidget>

class QLabel;

// The status line under the controls: the port and the module's version on
// the first line, the last result and the sound file each on one of their
// own, so that long paths and notes stay whole; beside the sound where the
// values shown came from. Once a whole module's job ran, a large line with
// its result and the count since the start; with a template set and a
// module read, the module's values beside the template's.
class StatusLine : public QWidget
{
    Q_OBJECT
public:
    explicit StatusLine(QWidget *parent = nullptr);

    void setPort(const QString &text);
    // "verze modulu: KV 1.10"; empty clears it.
    void setFirmware(const QString &text);
    // The last result, with the time it came.
    void showResult(const QString &result);
    // A note that stands for the last result, as it is.
    void setResult(const QString &text);
    void setSound(const QString &text);
    // "hodnoty: ze souboru prejezd.json".
    void setSource(const QString &text);
    // The running job's step and progress, in the job's line.
    void showJobRunning(const QString &text);
    // A job's end, large and in colour.
    void showJobResult(const QString &text, bool passed);
    void setTally(const QString &text);
    // Rich text; empty hides the line.
    void setModuleValues(const QString &html);

private:
    QLabel *m_port;
    QLabel *m_firmware;
    QLabel *m_result;
    QLabel *m_sound;
    QLabel *m_source;
    QLabel *m_job;
    QLabel *m_tally;
    QLabel *m_module;
};
