#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QThread;

// One worker thread, named, that runs posted work one piece at a time in the
// order it was posted. Destroying the queue drops the work not yet started and
// waits for the running piece. Post from any thread.
class SerialQueue
{
public:
    explicit SerialQueue(const QString &name);
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    void post(std::function<void()> work);
    QThread *thread() const { return worker; }

private:
    QThread *worker;
    QObject *context;
};
