#pragma once

#include <exception>

// The distinct cancellation error: thrown when an item's cancel flag is set or
// its work was stopped. Nothing else derives from it, so no failure can be
// mistaken for a cancellation. Errors of the platform (transport, file system,
// process launch) are thrown as std::runtime_error with their own text.
struct Cancelled : std::exception
{
    const char *what() const noexcept override { return "cancelled"; }
};
