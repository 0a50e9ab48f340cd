#pragma once

#include <QList>
#include <QString>

// The shared look of the permission window and the floating download button.
// The core links no GUI module, so colours are plain sRGB components and the
// platform's own colours and text styles are named roles that the GUI layer
// resolves:
//   secondary        -> QPalette::PlaceholderText (the palette's dimmed text)
//   windowBackground -> QPalette::Window
//   fontTitle        -> the application font, QFont::DemiBold, its own size
//   fontBody         -> the application font
//   fontCaption      -> the application font at 10/13 of its point size
// Sizes are in logical pixels (one point each).
namespace Theme {

struct Rgba
{
    double r, g, b, a;
    friend bool operator==(const Rgba &, const Rgba &) = default;
};

// "#RRGGBB" of a colour, components rounded to the nearest of 0...255.
QString hexText(const Rgba &colour);

enum class ColorRole
{
    secondary,
    windowBackground
};
enum class FontRole
{
    title,
    body,
    caption
};

inline constexpr Rgba accent{0.18, 0.62, 0.30, 1.0};
inline constexpr ColorRole secondary = ColorRole::secondary;
inline constexpr ColorRole windowBackground = ColorRole::windowBackground;
inline constexpr FontRole fontTitle = FontRole::title;
inline constexpr FontRole fontBody = FontRole::body;
inline constexpr FontRole fontCaption = FontRole::caption;

inline constexpr double padding = 16;
inline constexpr double space = 12;
inline constexpr double permissionWidth = 460;
inline constexpr double permissionHeight = 420;
inline constexpr double hoverButtonSize = 36;
// From the target's top and right edges to the button's disc.
inline constexpr double hoverButtonInset = 10;

// The floating button's disc.
inline constexpr Rgba nsIdle{34 / 255.0, 197 / 255.0, 94 / 255.0, 1.0};  // #22C55E
inline constexpr Rgba nsHover{22 / 255.0, 163 / 255.0, 74 / 255.0, 1.0}; // #16A34A
inline constexpr Rgba nsDone{21 / 255.0, 128 / 255.0, 61 / 255.0, 1.0};  // #15803D
inline constexpr Rgba nsError{220 / 255.0, 38 / 255.0, 38 / 255.0, 1.0}; // #DC2626

// A glyph outline point in a 24 x 24 box, y growing downwards: a point that
// starts a sub-path moves the pen there, any other draws a line to it.
struct GlyphPoint
{
    double x, y;
    bool startsSubpath;
    friend bool operator==(const GlyphPoint &, const GlyphPoint &) = default;
};

// The download arrow: shaft, head (its own sub-path, so the tip appears twice), base line.
inline const QList<GlyphPoint> tuftArrow{
    {12, 3, true}, {12, 15, false}, {7, 10, true}, {12, 15, false}, {17, 10, false}, {5, 20, true}, {19, 20, false},
};

// The check mark; the middle point sits at 9.5 so both strokes run at 45 degrees.
inline const QList<GlyphPoint> tuftCheck{
    {5, 12.5, true},
    {9.5, 17, false},
    {19, 7.5, false},
};

} // namespace Theme
