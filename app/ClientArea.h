#pragma once

#include <QWidget>

class ConfigPanel;
class QLabel;
class QProgressBar;
class QPushButton;

// The main window's client area as designed: the configuration panel over
// all of it, and the window's own controls at their places: the length of
// the loaded sound, "Test comm." and the module's version, the bar with
// "přenos dat", the share done and the time left, and "Přerušit"; below
// "Test comm." the button of a whole module's job. Controls below the
// panel's rows move down when it has more of them.
class ClientArea : public QWidget
{
    Q_OBJECT
public:
    explicit ClientArea(QWidget *parent = nullptr);

    ConfigPanel *panel() const { return m_panel; }
    QPushButton *versionButton() const { return m_versionButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *programButton() const { return m_programButton; }

    void setVersionCaption(const QString &text);
    void setLengthCaption(const QString &text, const QString &toolTip);

    // The bar keeps the module tool's measure; the caption beside it says the
    // share done and the time left.
    void setProgress(int percent);
    void setProgressCaption(const QString &text);
    void setProgressVisible(bool visible);
    void hideProgressCaption();
    // "přenos dat" follows the bar, a tick late at most.
    void followBar();

    // No control may be cut: the area is never smaller than what its
    // controls take, the hidden ones of a transfer included.
    void updateMinimumSize();

private:
    ConfigPanel *m_panel;
    QLabel *m_barLabel;
    QLabel *m_versionLabel;
    QLabel *m_lengthLabel;
    QPushButton *m_versionButton;
    QProgressBar *m_progressBar;
    QLabel *m_progressLabel;
    QPushButton *m_cancelButton;
    QPushButton *m_programButton;
};
