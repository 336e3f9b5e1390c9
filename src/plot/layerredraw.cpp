#include "layerredraw.h"

#include "plotinternals.h"

#include <memory>

bool redrawLayerWithin(QCPLayer &layer, const QVector<QRect> &stale)
{
    if (layer.mode() != QCPLayer::lmBuffered ||
        PlotInternals::hasInvalidatedPaintBuffers(*layer.parentPlot()))
        return false;
    const QSharedPointer<QCPAbstractPaintBuffer> buffer = PlotInternals::layerBuffer(layer);
    if (!buffer)
        return false;
    {
        // The buffer hands out a painter of its own for the caller to delete.
        const std::unique_ptr<QCPPainter> painter(buffer->startPainting());
        if (!painter || !painter->isActive())
            return false;
        // Whole pixels, without antialiasing: the buffer's painter comes with
        // it on, which would take a rectangle's fill down the painter's slow path.
        painter->save();
        painter->setRenderHints(painter->renderHints(), false);
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &rect : stale)
            painter->fillRect(rect, Qt::transparent);
        painter->restore();
        PlotInternals::drawLayer(layer, painter.get());
    }
    buffer->donePainting();
    buffer->setInvalidated(false);
    return true;
}
