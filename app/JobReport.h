#pragma once

#include <QString>

struct JobResult;

// A job's end in words, the same in the main window and in every row of the
// bench.
namespace JobReport {

// The firmware this module told in the job, "KV 1.10"; empty when it did not.
QString firmware(const JobResult &result);
// Why the job failed, in a few words; empty after a pass.
QString reason(const JobResult &result, const QString &port, const QString &device);
// What the module holds after a job that did not pass.
QString moduleState(const JobResult &result);
// The large line: "V POŘÁDKU  KV 1.10 na COM3, 14:05", or "CHYBA  COM3, 14:05: why".
QString line(const JobResult &result, const QString &port, const QString &device);

} // namespace JobReport
