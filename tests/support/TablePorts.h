#pragma once

#include "PortCatalog.h"

// The serial ports present, as a test sets them.
class TablePorts : public PortProvider
{
public:
    TablePorts() = default;
    explicit TablePorts(QList<PortEntry> list) : entries(std::move(list)) {}
    QList<PortEntry> entries;
    QList<PortEntry> ports() const override { return entries; }
};
