#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace AutomationChoices {
Q_NAMESPACE

// The user's answer to whether the system may ask browsers for their page
// address; stored by its raw value, the case's name (read through the
// meta-object), so a case is never renamed.
enum class AutomationChoice
{
    unknown,
    allowed,
    declined
};
Q_ENUM_NS(AutomationChoice)

} // namespace AutomationChoices

using AutomationChoices::AutomationChoice;

QString rawValue(AutomationChoice choice);
std::optional<AutomationChoice> automationChoiceFromRaw(const QString &raw);
