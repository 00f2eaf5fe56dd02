#include "PortChoice.h"

#include "CliTexts.h"
#include "PortDevice.h"
#include "SettingsFile.h"

#include <QRegularExpression>

PortChoice PortChoice::choose(const QString &given)
{
    static const QRegularExpression comPort(QStringLiteral("^COM(-?[0-9]{1,9})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    int number = 0;
    if (given.isEmpty()) {
        // As the window starts: a device chosen by path stands for every
        // number; else the stored number, COM1 when none is stored.
        const QString chosen = SettingsFile().chosenDevice();
        if (!chosen.isEmpty())
            return {QString(), chosen};
        number = SettingsFile().startPortNumber();
    } else if (const QRegularExpressionMatch m = comPort.match(given); m.hasMatch()) {
        number = m.captured(1).toInt();
    } else {
        return {QString(), given};
    }
    return {PortDevice::portName(number), SettingsFile().deviceForPort(number)};
}

QString PortChoice::caption() const
{
    return CliTexts::portCaption(name, device);
}
