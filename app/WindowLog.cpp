#include "WindowLog.h"

#include "MessageBoxes.h"
#include "OperationRecord.h"
#include "Texts.h"

#include <QDir>

QString WindowLog::failureText(const QString &path, const SystemReason &reason)
{
    return Texts::operationLogFailed(QDir::toNativeSeparators(path), Texts::systemReason(reason));
}

bool WindowLog::begin(const QString &operation, const QString &port, const QString &device)
{
    if (!m_record.isOn())
        return true;
    const SystemReason reason = m_record.check();
    if (!reason.isNone()) {
        MessageBoxes::showWarning(failureText(m_record.path(), reason) + QLatin1Char('\n')
                                  + Texts::operationNotStarted());
        return false;
    }
    m_record.begin(operation, port, device);
    return true;
}

bool WindowLog::end(const QString &outcome, QString *boxText)
{
    const QString path = m_record.path();
    const SystemReason reason = m_record.end(outcome);
    if (reason.isNone())
        return true;
    const QString text = failureText(path, reason);
    if (boxText)
        *boxText = boxText->isEmpty() ? text : *boxText + QLatin1Char('\n') + text;
    else
        MessageBoxes::showWarning(text);
    return false;
}

bool WindowLog::endOperation(TransferOutcome outcome, const ConfigImage &config, bool portLost, QString *boxText)
{
    OperationRecord *line = m_record.pending();
    const bool write = line && line->operation == QLatin1String("write");
    if (line && line->operation == QLatin1String("read") && outcome == TransferOutcome::ConfigRead)
        line->configBefore = OperationRecord::exchangedBytes(config);
    if (write && outcome == TransferOutcome::ConfigWritten)
        line->configAfter = OperationRecord::exchangedBytes(config);
    if (outcome == TransferOutcome::ConfigRead || outcome == TransferOutcome::ConfigWritten)
        m_record.setModuleConfiguration(OperationRecord::exchangedBytes(config));
    else if (write)
        m_record.setModuleConfiguration(QByteArray());
    if (!line)
        return true;
    const bool lost = isFailure(outcome) && outcome != TransferOutcome::Cancelled && portLost;
    return end(lost ? QStringLiteral("port_lost") : OperationRecord::outcomeName(outcome), boxText);
}
