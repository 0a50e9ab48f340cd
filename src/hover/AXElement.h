#pragma once

#include <QByteArray>

#include <memory>

// An opaque reference to one element of another application's accessibility
// tree. Only the AXHelper that handed it out knows what it points at; a null
// pointer is "no element". Immutable once made, so it may cross threads.
class AXElementHandle
{
public:
    virtual ~AXElementHandle() = default;
    // Equal for two handles of the same element of the same helper.
    virtual QByteArray key() const = 0;
};

using AXElement = std::shared_ptr<const AXElementHandle>;
