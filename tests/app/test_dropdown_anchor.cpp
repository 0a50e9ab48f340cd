// What the dropdown hangs from when the tray gives no icon rectangle, and how
// an anchor in a panel keeps the dropdown off the panel.
#include "app/DropdownAnchor.h"
#include "app/DropdownPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

inline std::ostream &operator<<(std::ostream &out, const QRect &r)
{
    return out << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

inline std::ostream &operator<<(std::ostream &out, const QRectF &r) { return out << r.toRect(); }

namespace {

const QRect screen(0, 0, 1280, 800);

// Where a 420-point dropdown opens for an anchor, inside a work area.
QRect placed(const QRect &anchor, const QRect &workArea)
{
    const QRectF card = DropdownPlacement::place(QRectF(DropdownAnchor::hold(anchor, workArea)), QRectF(workArea), 420,
                                                 800);
    return DropdownPlacement::holdInside(card, QRectF(workArea)).toRect();
}

} // namespace

TEST(DropdownAnchor, AHostsPointIsAOnePointRectangleUnlessItIsTheOrigin)
{
    EXPECT_EQ(DropdownAnchor::fromPoint({1025, 12}), QRect(1025, 12, 1, 1));
    EXPECT_EQ(DropdownAnchor::fromPoint({0, 0}), std::nullopt) << "keyboard activation names no place";
    EXPECT_EQ(DropdownAnchor::fromPoint({0, 5}), QRect(0, 5, 1, 1));
}

TEST(DropdownAnchor, TheCornerByThePanel)
{
    const struct
    {
        const char *what;
        QRect workArea;
        QRect corner;
        QRect dropdown;
    } cases[] = {
        {"panel at the top", {0, 24, 1280, 776}, {1279, 0, 1, 24}, {932, 30, 340, 420}},
        {"panel at the bottom", {0, 0, 1280, 770}, {1279, 770, 1, 30}, {932, 344, 340, 420}},
        {"panel on the right", {0, 0, 1240, 800}, {1240, 0, 40, 1}, {892, 7, 340, 420}},
        {"panel on the left", {48, 0, 1232, 800}, {0, 0, 48, 1}, {56, 7, 340, 420}},
        {"no panel: the top right", {0, 0, 1280, 800}, {1279, 0, 1, 1}, {932, 7, 340, 420}},
        {"the widest band wins", {10, 24, 1270, 766}, {1279, 0, 1, 24}, {932, 30, 340, 420}},
    };
    for (const auto &c : cases) {
        const QRect corner = DropdownAnchor::corner(screen, c.workArea);
        EXPECT_EQ(corner, c.corner) << c.what;
        EXPECT_EQ(placed(corner, c.workArea), c.dropdown) << c.what;
    }
}

TEST(DropdownAnchor, AnAnchorInAPanelOpensTheDropdownBesideThePanel)
{
    const QRect topPanel(0, 24, 1280, 776);
    const QRect bottomPanel(0, 0, 1280, 776);
    const struct
    {
        const char *what;
        QRect anchor, workArea, held, dropdown;
    } cases[] = {
        // A click at (1025, 12) once hung the dropdown 6 below the pointer, over the panel.
        {"a click in a top panel", {1025, 12, 1, 1}, topPanel, {1025, 12, 1, 12}, {686, 30, 340, 420}},
        {"the panel's left end", {8, 6, 1, 1}, topPanel, {8, 6, 1, 18}, {8, 30, 340, 420}},
        {"a click in a bottom panel", {1000, 790, 1, 1}, bottomPanel, {1000, 776, 1, 15}, {661, 350, 340, 420}},
        {"an icon filling the panel stays", {900, 0, 24, 24}, topPanel, {900, 0, 24, 24}, {584, 30, 340, 420}},
        {"an icon above a taller band", {900, 0, 24, 20}, topPanel, {900, 0, 24, 24}, {584, 30, 340, 420}},
        {"a point high in the work area stays", {640, 100, 1, 1}, topPanel, {640, 100, 1, 1}, {301, 107, 340, 420}},
        // Room neither below nor above: inside the work area, over the point, not off the screen.
        {"a point in the middle", {640, 400, 1, 1}, topPanel, {640, 400, 1, 1}, {301, 30, 340, 420}},
        {"an icon reaching into the work area stays",
         {900, 0, 128, 128},
         topPanel,
         {900, 0, 128, 128},
         {688, 134, 340, 420}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DropdownAnchor::hold(c.anchor, c.workArea), c.held) << c.what;
        EXPECT_EQ(placed(c.anchor, c.workArea), c.dropdown) << c.what;
    }
    EXPECT_EQ(DropdownAnchor::hold(QRect(), topPanel), QRect()) << "no anchor stays none";
}

TEST(DropdownPlacement, HeldInsideTheWorkArea)
{
    const QRectF area(0, 24, 1280, 776);
    const struct
    {
        const char *what;
        QRectF card, held;
    } cases[] = {
        {"inside stays", {584, 30, 340, 420}, {584, 30, 340, 420}},
        {"above the top comes down", {584, -326, 340, 420}, {584, 30, 340, 420}},
        {"below the bottom comes up", {584, 500, 340, 420}, {584, 374, 340, 420}},
        {"taller than the area: its top inside", {584, 0, 340, 900}, {584, 30, 340, 900}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DropdownPlacement::holdInside(c.card, area), c.held) << c.what;
}
