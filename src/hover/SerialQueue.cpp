#include "hover/SerialQueue.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

SerialQueue::SerialQueue(const QString &name) : worker(new QThread), context(new QObject)
{
    worker->setObjectName(name);
    context->moveToThread(worker);
    worker->start();
}

SerialQueue::~SerialQueue()
{
    worker->quit();
    worker->wait();
    delete context;
    delete worker;
}

void SerialQueue::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}
