#pragma once

// One running instance per user: an advisory lock on "instance.lock" in the
// support folder, held until the process ends.
namespace SingleInstance {

// True when this process may run (also when the lock file cannot be opened).
bool acquire();

} // namespace SingleInstance
