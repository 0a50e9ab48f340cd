#pragma once

#include <QString>

// What a transfer strategy tells about its work while it runs. The pipeline
// gives each transfer one, already bound to the queue item and the run's
// generation, so a strategy never sees the queue. Called on the run's thread;
// an implementation hands each change over by value.
class TransferReport
{
public:
    virtual ~TransferReport() = default;

    // The fraction done (0...1); the first one ends the resolving stage.
    virtual void progress(double fraction) = 0;
    // Raises the fraction done to at least `floor`, never lowering it.
    virtual void progressAtLeast(double floor) = 0;
    // The current speed as shown; empty clears it.
    virtual void speed(const QString &text) = 0;
    // The stage line under the title; empty clears it.
    virtual void stage(const QString &text) = 0;
    virtual void title(const QString &title) = 0;
    virtual void thumbnail(const QString &url) = 0;
};
