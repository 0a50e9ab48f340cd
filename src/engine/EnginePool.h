#pragma once

#include <functional>

class QThreadPool;

// The engine's own thread pool for download runs. A run blocks its thread for
// the whole download (and a cancelled run until its transfer notices), so the
// pool is wide enough that waiting runs never hold back new ones. It is never
// destroyed: nothing at exit waits for a run blocked on the GUI thread.
QThreadPool &enginePool();

// Runs `work` on the engine's pool. The work is handed over through a lock of
// the engine's own, so everything written before the call is seen by it.
void startOnEnginePool(std::function<void()> work);
