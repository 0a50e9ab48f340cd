#pragma once

#include <functional>

class QThreadPool;

// The one pool for engine work: download runs, the tool installer's calls and
// page-image reads. A run blocks its thread for the whole download (and a
// cancelled run until its transfer notices); the queue starts no more runs than
// its concurrency limit, and the pool has a thread for each of those besides
// the others. It is never destroyed: nothing at exit waits for a run blocked on
// the GUI thread.
QThreadPool &enginePool();

// Runs `work` on the engine's pool. The work is handed over through a lock of
// the engine's own, so everything written before the call is seen by it.
void startOnEnginePool(std::function<void()> work);
