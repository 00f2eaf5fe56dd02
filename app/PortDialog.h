#pragma once

#include "PortCatalog.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class SpinEdit;

// The port in use: COMn, or a device chosen from the list or typed as a path.
struct PortChoice
{
    int number = 1;
    QString device;     // empty: the device of COMn
};

// The port dialog: the number of COMn, 1 to 10, as it always was, and above
// it the serial ports present, refreshed while the dialog is open, and a
// field for any device path. Whatever the user touched last is the choice.
class PortDialog : public QDialog
{
    Q_OBJECT
public:
    // Which device a number opens, shown under the number where "COMn" is
    // no device name of the system.
    using DeviceResolver = std::function<QString(int portNumber)>;

    static constexpr int RefreshIntervalMs = 1000;

    explicit PortDialog(DeviceResolver resolver, QWidget *parent = nullptr);

    // The system's ports unless set.
    void setPortProvider(std::shared_ptr<const PortProvider> provider);

    // Shows the port in use (its number pulled into 1 to 10, its entry
    // selected) and gives back the choice, or nothing when the user cancels.
    std::optional<PortChoice> askPort(const PortChoice &current);

    // A typed name as it is opened: on Linux a bare "ttyUSB0" is /dev/ttyUSB0.
    static QString normalizedDevice(const QString &typed);

    // A path that is no usable device is refused with a warning, and the
    // dialog stays open.
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshList(bool force);
    void selectMatching(const QString &device);
    void numberEdited();
    void entryChosen(int row);
    void pathEdited();
    void showDevice();
    int chosenNumber() const;
    QString shownDevice() const;

    SpinEdit *m_number;
    QPushButton *m_ok;
    QLabel *m_device = nullptr;
    QListWidget *m_list;
    QLineEdit *m_path;
    QTimer *m_refresh;
    DeviceResolver m_resolver;
    std::shared_ptr<const PortProvider> m_provider;
    QList<PortEntry> m_entries;
    PortChoice m_current;
    std::optional<PortChoice> m_result;
    bool m_byPath = false;
    bool m_numberEdited = false;
    bool m_updating = false;
};
