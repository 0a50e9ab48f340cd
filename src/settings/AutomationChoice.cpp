#include "settings/AutomationChoice.h"

#include "settings/EnumText.h"

QString rawValue(AutomationChoice choice) { return EnumText::raw(choice); }

std::optional<AutomationChoice> automationChoiceFromRaw(const QString &raw)
{
    return EnumText::fromRaw<AutomationChoice>(raw);
}
