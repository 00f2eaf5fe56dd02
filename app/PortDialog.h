#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class SpinEdit;

// The port dialog: the number of COMn, 1 to 10. Asked for a number, it shows
// the one in use pulled into its range and gives back the chosen one, or
// nothing when the user cancels.
class PortDialog : public QDialog
{
    Q_OBJECT
public:
    // Which device a number opens, shown under the number where "COMn" is
    // no device name of the system.
    using DeviceResolver = std::function<QString(int portNumber)>;

    explicit PortDialog(DeviceResolver resolver, QWidget *parent = nullptr);

    std::optional<int> askPortNumber(int current);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showDevice();

    SpinEdit *m_number;
    QPushButton *m_ok;
    QLabel *m_device = nullptr;
    DeviceResolver m_resolver;
};
