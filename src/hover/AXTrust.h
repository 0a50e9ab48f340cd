#pragma once

// Whether this process may read other applications' user-interface elements.
// On AT-SPI that is: the session's accessibility bus answers and accessibility
// is switched on for the session (org.a11y.Status IsEnabled). Any thread; each
// call asks the session bus afresh and waits at most 0.25 s.
namespace AXTrust {

bool trusted();

// Switches accessibility on for the session (IsEnabled = true). Browsers that
// were already running keep their choice until they restart. The answer is
// not looked at.
void prompt();

} // namespace AXTrust
