#pragma once

#include <QWidget>

class QLabel;

// The status line under the controls: the port and the module's version on
// the first line, the last result and the sound file each on one of their
// own, so that long paths and notes stay whole.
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

private:
    QLabel *m_port;
    QLabel *m_firmware;
    QLabel *m_result;
    QLabel *m_sound;
};
