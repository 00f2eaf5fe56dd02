#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class SpinEdit;

// The port dialog: the number of COMn, 1 to 10. Its PortNumber carries the
// number in before each showing and out after OK.
class TOKcommDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TOKcommDlg(QWidget *parent = nullptr);
    ~TOKcommDlg() override;

    // Which device a number opens, shown under the number where "COMn" is
    // no device name of the system.
    void setDeviceResolver(std::function<QString(int)> resolver);

    void FormShow();
    void OKBtnClick();

    int PortNumber = 1;

    QLabel *LBbar1;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    SpinEdit *SEdit1;
    QLabel *LBdevice = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showDevice();

    std::function<QString(int)> m_resolver;
};

extern TOKcommDlg *OKcommDlg;
