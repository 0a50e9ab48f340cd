#include "hover/TipView.h"

#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace {
constexpr int maxLines = 4;
}

TipView::TipView(QWidget *parent) : QWidget(parent), label(new QLabel(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
}

// Laid out line by line, so that lines set in a fallback font (Chinese text)
// count with their own height.
QSizeF TipView::measure() const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(label->text(), label->font());
    layout.setTextOption(option);
    layout.beginLayout();
    qreal width = 0;
    qreal height = 0;
    for (int n = 0; n < maxLines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(260);
        line.setPosition(QPointF(0, height));
        if (line.y() + line.height() > 200)
            break;
        height = line.y() + line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    layout.endLayout();
    return {width, height};
}

void TipView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 20, int(0.92 * 255 + 0.5)));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
}

void TipView::resizeEvent(QResizeEvent *) { label->setGeometry(rect().adjusted(10, 6, -10, -6)); }
