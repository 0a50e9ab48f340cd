#include "app/SquareIcon.h"

#include <QIconEngine>
#include <QPainter>

#include <algorithm>

namespace {

class SquareIconEngine : public QIconEngine
{
public:
    SquareIconEngine(const QIcon &source, qreal alpha) : m_source(source), m_alpha(alpha) { }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // size is in device pixels here.
        QPixmap out(size);
        out.fill(Qt::transparent);
        const int side = std::min(size.width(), size.height());
        if (side > 0) {
            const QPixmap square = m_source.pixmap(QSize(side, side), 1.0, mode, state);
            QPainter painter(&out);
            painter.setOpacity(m_alpha);
            painter.drawPixmap(QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side), square);
        }
        out.setDevicePixelRatio(scale);
        return out;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSize device = (QSizeF(rect.size()) * scale).toSize();
        painter->drawPixmap(rect, scaledPixmap(device, mode, state, scale));
    }

    QIconEngine *clone() const override { return new SquareIconEngine(m_source, m_alpha); }
    QString key() const override { return QStringLiteral("vandrel-square"); }

private:
    QIcon m_source;
    qreal m_alpha;
};

} // namespace

QIcon SquareIcon::make(const QIcon &source, qreal alpha) { return QIcon(new SquareIconEngine(source, alpha)); }
