/*
 * Declares the Qt main window as a set of widgets behind two abstract interfaces. Code that holds
 * an EngineView can move the progress bar, set captions and show messages, and code that holds a
 * ConfigControls can read and set the configuration fields, without knowing the widgets. The
 * window owns its TransferEngine by value and works on an AppState that belongs to its caller.
 */
#pragma once

#include "ConfigControls.h"
#include "EngineView.h"
#include "TransferEngine.h"

#include <QMainWindow>
#include <QSize>

// Forward declarations are enough here because the class holds these types just as pointers or a
// reference. TransferEngine is a value member and needs its full header.
class QAction;
class QCheckBox;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QTimer;
class SpinEdit;
struct AppState;

// The main window: configuration controls, progress of a transfer, the
// module's version and the loaded sound's length, and the menu of commands.
class TMainForm1 : public QMainWindow, public EngineView, public ConfigControls
{
    Q_OBJECT
public:
    // Builds the controls, starts Timer1 and runs FormCreate, which may show
    // the port warning before the window is ever shown.
    explicit TMainForm1(AppState &state, QWidget *parent = nullptr);
    ~TMainForm1() override;

    // The reference points into this window and is valid no longer than the window itself.
    TransferEngine &engine() { return m_engine; }

    void FormCreate();
    void FormClose();
    void Timer1Timer();
    void Loaddata();
    void Exit1Click();
    void KonfiguraceRS2321Click();
    void ReadData1Click();
    void UlozitData1Click();
    void Uloitzvukovzznam1Click();
    void Testzvuku1Click();
    void Oprogramu1Click();
    void BTtest1Click();

    // The widget, menu and timer pointers have no initial value, so nothing may use them before
    // the constructor's creation steps have filled them.
    QLabel *LBbar1;
    QLabel *LBverze1;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *LBdelka;
    QLabel *Label6;
    QPushButton *BTtest1;
    QProgressBar *PBar1;
    QCheckBox *CBmechanika;
    SpinEdit *SEpredzvaneni;
    SpinEdit *SEpoklesCas;
    SpinEdit *SEreset1;
    QCheckBox *CBpolovinaDIR;

    QTimer *Timer1;
    QMenuBar *MainMenu1;
    QFileDialog *OpenDialog1;

    QMenu *File1;
    QAction *Nast1;
    QAction *N2;
    QAction *Exit1;
    QMenu *Transfer1;
    QAction *KomunikaceRS2321;
    QAction *N3;
    QAction *Nastdatazmodulu1;
    QAction *Uloitdatadomodulu1;
    QAction *N4;
    QAction *Uloitzvukovzznam1;
    QAction *Testzvuku1;
    QMenu *Info1;
    QAction *Oprogramu1;

    // EngineView
    void setProgressPosition(int percent) override;
    void setProgressVisible(bool visible) override;
    bool progressVisible() const override;
    void setBarLabelVisible(bool visible) override;
    void setVersionCaption(const QString &caption) override;
    void configToControls() override;
    void showInformation(const QString &text) override;
    void showWarning(const QString &text) override;

    // ConfigControls
    bool mechanika() const override;
    void setMechanika(bool ticked) override;
    bool polovinaDir() const override;
    void setPolovinaDir(bool ticked) override;
    int predzvaneni() const override;
    void setPredzvaneni(int seconds) override;
    int poklesCas() const override;
    void setPoklesCas(int seconds) override;
    int reset() const override;
    void setReset(int seconds) override;

    static constexpr int DesignLeft = 289;
    static constexpr int DesignTop = 212;
    static constexpr int DesignWidth = 475;
    static constexpr int DesignHeight = 207;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void createControls();
    void createMenu();
    void fitOuterSize();

    // Held by reference, not copied: the AppState must outlive the window.
    AppState &m_state;
    // As a member it is destroyed before the QMainWindow base, whose destructor deletes the child
    // widgets.
    TransferEngine m_engine;
    QString m_lastWavName;
    bool m_outerSizeFitted = false;
};

// The one main window, set before its creation steps run.
extern TMainForm1 *MainForm1;
