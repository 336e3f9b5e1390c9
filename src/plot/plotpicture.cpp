#include "plotpicture.h"

#include <QPainter>
#include <qcustomplot.h>

PlotPicture::PlotPicture(QCustomPlot *plot) : QObject(plot), plot(plot)
{
    setObjectName(QStringLiteral("plotPicture"));
    connect(plot, &QCustomPlot::afterReplot, this, [this] {
        if (holding)
            held = record();
    });
}

void PlotPicture::hold()
{
    held = record();
    holding = true;
}

void PlotPicture::release()
{
    holding = false;
    held = QPicture();
}

// The plot's own export drawing: no cached pixmaps, no antialiasing tricks
// meant for the screen, and pens that scale with the picture.
QPicture PlotPicture::record() const
{
    QPicture picture;
    QCPPainter painter(&picture);
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.setMode(QCPPainter::pmNonCosmetic);
    plot->toPainter(&painter, plot->width(), plot->height());
    painter.end();
    return picture;
}

bool PlotPicture::paint(QPaintDevice *device) const
{
    QPainter painter;
    if (!painter.begin(device))
        return false;
    paint(painter);
    return painter.end();
}

void PlotPicture::paint(QPainter &painter) const
{
    const QPicture picture = holding ? held : record();
    // The plot leaves its ground to the widget (PlotPaint), which paints it white.
    painter.fillRect(QRect(QPoint(0, 0), plot->size()), Qt::white);
    painter.drawPicture(0, 0, picture);
}
