/*
 * Ties the window's commands to the record of operations. A command passes through begin(), which
 * tests the record's file before a line is made pending, and later through end() or
 * endOperation(), which complete that line and append it. WindowRecord holds the state; the code
 * here decides which outcome is written and where the user reads of a failure. With the record
 * off, begin() and end() succeed without doing anything.
 */
#include "WindowLog.h"

#include "JobTexts.h"
#include "MessageBoxes.h"
#include "OperationRecord.h"
#include "SettingsFile.h"
#include "Texts.h"

#include <QDir>
#include <QFileDialog>

QString WindowLog::failureText(const QString &path, const SystemReason &reason)
{
    return Texts::operationLogFailed(QDir::toNativeSeparators(path), Texts::systemReason(reason));
}

void WindowLog::open(const QString &path)
{
    // Assigning a new record replaces the whole state, a pending line included. The firmware and
    // the configuration describe the module, not the file, so they are copied over first.
    WindowRecord next(path);
    next.setFirmware(m_record.firmware());
    next.setModuleConfiguration(m_record.moduleConfiguration());
    m_record = std::move(next);
}

bool WindowLog::choose(QWidget *parent)
{
    // The command is a toggle: with the record on it only turns it off, and the empty name written
    // to the settings keeps it off at the next start.
    if (m_record.isOn()) {
        open(QString());
        SettingsFile().writeLogFile(QString());
        return false;
    }
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("LogDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A record goes on: the file chosen is appended to, never replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(JobTexts::operationLogFilter());
    dialog.setDefaultSuffix(QStringLiteral("jsonl"));
    MessageBoxes::fitOnScreen(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().first();
    // The record is on from here even if the check below fails. The path is still stored, and
    // begin() refuses operations until the file can be written.
    open(path);
    // Told now, not at the next command.
    if (const SystemReason reason = m_record.check(); !reason.isNone())
        MessageBoxes::showWarning(failureText(path, reason));
    SettingsFile().writeLogFile(path);
    return true;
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
    // With no line pending this reports no error, so the caller gets true.
    const SystemReason reason = m_record.end(outcome);
    if (reason.isNone())
        return true;
    const QString text = failureText(path, reason);
    // An operation's own message stays first and the record's failure follows on a new line; an
    // empty message becomes the failure alone.
    if (boxText)
        *boxText = boxText->isEmpty() ? text : *boxText + QLatin1Char('\n') + text;
    else
        MessageBoxes::showWarning(text);
    return false;
}

bool WindowLog::endOperation(TransferOutcome outcome, const ConfigImage &config, bool portLost, QString *boxText)
{
    // The pointer leads into the pending line, which end() removes, so its fields are filled in
    // before end() is called.
    OperationRecord *line = m_record.pending();
    const bool write = line && line->operation == QLatin1String("write");
    if (line && line->operation == QLatin1String("read") && outcome == TransferOutcome::ConfigRead)
        line->configBefore = OperationRecord::exchangedBytes(config);
    if (write && outcome == TransferOutcome::ConfigWritten)
        line->configAfter = OperationRecord::exchangedBytes(config);
    // The known configuration is updated even with the record off, when there is no line. The
    // empty array after a write that ended otherwise means "not known".
    if (outcome == TransferOutcome::ConfigRead || outcome == TransferOutcome::ConfigWritten)
        m_record.setModuleConfiguration(OperationRecord::exchangedBytes(config));
    else if (write)
        m_record.setModuleConfiguration(QByteArray());
    if (!line)
        return true;
    // A lost port replaces only a real failure: a cancelled or completed operation keeps its own
    // outcome name even when portLost is true.
    const bool lost = isFailure(outcome) && outcome != TransferOutcome::Cancelled && portLost;
    return end(lost ? QStringLiteral("port_lost") : OperationRecord::outcomeName(outcome), boxText);
}
