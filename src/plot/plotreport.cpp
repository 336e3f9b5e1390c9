/*
 * Grabs the plot's pixels and, while a footer is on show, stacks the footer's picture under them;
 * without one, the plot's grab is returned as it is.
 */
#include "plotreport.h"

#include <QPainter>
#include <QPixmap>
#include <qcustomplot.h>

#include <algorithm>

QWidget *plotFooter(const QCustomPlot *plot)
{
    QWidget *footer = plot->window()->findChild<QWidget *>(QStringLiteral("markerTable"));
    return footer && footer->isVisible() ? footer : nullptr;
}

QImage plotReportImage(QCustomPlot *plot)
{
    const QImage image = plot->grab().toImage();
    QWidget *footer = plotFooter(plot);
    if (!footer)
        return image;
    const QImage below = footer->grab().toImage();
    // Both at the screen's pixel ratio; drawn in the plot's own pixels.
    const qreal ratio = image.devicePixelRatio();
    // Sizes in device pixels: at ratio 2, grabs of 1600x800 and 1200x200 make a report of
    // 1600x1000.
    QImage report(std::max(image.width(), below.width()), image.height() + below.height(),
                  QImage::Format_RGB32);
    report.setDevicePixelRatio(ratio);
    report.fill(Qt::white);
    QPainter painter(&report);
    painter.drawImage(QPointF(0.0, 0.0), image);
    // The painter counts in logical units: 800 / 2 puts the footer at 400.
    painter.drawImage(QPointF(0.0, image.height() / ratio), below);
    painter.end();
    return report;
}
