#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

// The small symbols of the dropdown ("xmark", "arrow.clockwise", "folder",
// "arrow.down", "cursorarrow", "pause.circle", "gearshape", "chevron.left"),
// drawn with QPainter so they look the same on every desktop and icon theme.
// Served to QML as "image://glyph/<name>/<rrggbb>"; GUI thread or the scene
// graph's loader thread, no shared state.
class DropdownGlyphs : public QQuickImageProvider
{
public:
    DropdownGlyphs();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The symbol in the colour, size pixels square; a transparent image for an unknown name.
    static QImage draw(const QString &name, const QColor &colour, int size);
};
