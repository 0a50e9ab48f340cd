#pragma once

#include <QRectF>
#include <QString>

#include <optional>

// What the hover logic knows about one user-interface element of another
// application: a plain value, read once, that never holds the element itself.
// Role names are the hover logic's own ("AXImage", "AXLink", "AXVideo",
// "AXWebArea", "AXTextField", …); the platform layer maps its roles onto them.
struct AXNode
{
    QString role;
    QString sub;                  // subrole, e.g. "AXApplicationDialog"
    QString roleDesc;             // the role as the application describes it to people
    QString dom;                  // the page element's class names, joined with spaces
    std::optional<QString> url;   // an image's source, a link's target, a page's address
    std::optional<QString> title; // the element's name, else its description
    std::optional<QRectF> frame;  // screen rectangle, top-left origin, y down
    QString domID;                // the page element's id

    bool operator==(const AXNode &) const = default;
};
