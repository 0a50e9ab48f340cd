#pragma once

#include <QString>

#include <optional>

// The user's answer to whether the system may ask browsers for their page
// address; stored by its raw value, the case's name.
enum class AutomationChoice { unknown, allowed, declined };

QString rawValue(AutomationChoice choice);
std::optional<AutomationChoice> automationChoiceFromRaw(const QString &raw);
