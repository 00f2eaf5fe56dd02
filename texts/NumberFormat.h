#pragma once

class QLocale;
class QString;

// Numbers written the way the module's tool always wrote them.
namespace NumberFormat {

// q in the general format with up to 15 significant digits, but always in
// positional form (never 1e-05), with the locale's decimal separator:
// 1.5, 0.00001, 123456789012345.
QString general(double q, const QLocale &locale);

} // namespace NumberFormat
