#pragma once

#include <QString>

// The one table that maps AT-SPI roles onto the hover logic's role names.
namespace AtspiRoles {

struct Names
{
    QString role; // e.g. "AXImage"; "AXUnknown" for roles the table lacks
    QString sub;  // e.g. "AXApplicationDialog"; mostly empty
};

Names of(quint32 atspiRole);

} // namespace AtspiRoles
