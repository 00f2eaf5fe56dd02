#pragma once

#include "SystemReason.h"

#include <QString>

struct OperationRecord;

// The record file: one JSON object per line, appended, never truncated or
// rewritten. Each call opens and closes the file, so that other programs
// may append to it between operations.
class OperationLog
{
public:
    explicit OperationLog(QString path) : m_path(std::move(path)) {}

    QString path() const { return m_path; }

    // Opens the file for appending, creating it when missing, and writes
    // nothing: whether a line could be written, before anything is sent.
    SystemReason check() const;
    // Appends the record as one line, whole or not at all.
    SystemReason append(const OperationRecord &record) const;

private:
    QString m_path;
};
