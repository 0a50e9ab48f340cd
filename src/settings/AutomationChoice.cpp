#include "settings/AutomationChoice.h"

QString rawValue(AutomationChoice choice)
{
    switch (choice) {
    case AutomationChoice::unknown: return u"unknown"_qs;
    case AutomationChoice::allowed: return u"allowed"_qs;
    case AutomationChoice::declined: return u"declined"_qs;
    }
    return {};
}

std::optional<AutomationChoice> automationChoiceFromRaw(const QString &raw)
{
    for (AutomationChoice c : {AutomationChoice::unknown, AutomationChoice::allowed, AutomationChoice::declined}) {
        if (raw == rawValue(c))
            return c;
    }
    return std::nullopt;
}
