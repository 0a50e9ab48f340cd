#pragma once

#include <QObject>

#include <functional>

// The request by which scripts/run.sh stops the running instance before it
// starts a newer program: the running instance owns the name app.vandrel on
// the user's session bus (beside the show-queue signal), and its method
// app.vandrel.Quit quits as the dropdown's 「結束」 does, confirmation
// included. The answer, sent once the question is settled, is true when the
// instance quits. Lives on the GUI thread.
namespace QuitRequest {

// The bus name and the object path the method is reached at.
QString serviceName();
QString objectPath();

// Serves the method until `receiver` goes; `quit` runs on the receiver's
// thread, outside the bus's dispatch, and answers whether the application
// quits. Returns false when the session bus cannot be reached or another
// instance already owns the name.
bool serve(QObject *receiver, std::function<bool()> quit);

} // namespace QuitRequest
