#ifndef TARVELO_READOUTTEXT_H
#define TARVELO_READOUTTEXT_H

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <qcustomplot.h>

// One line of the cursor readout, drawn again at every pointer move: a text
// in a box of the item's brush. It is drawn as a fill and a text at a point,
// its width measured once per text; the plot's own text item lays its text
// out twice at every draw, through the slow path for text in a rectangle.
// The box is the plot's item's own for a left-aligned text; a centred one
// the plot's item rounds a pixel wider at times.
class ReadoutText : public QCPItemText
{
    Q_OBJECT

public:
    explicit ReadoutText(QCustomPlot *plot);

    // The box's size, padding included, in whole pixels.
    QSizeF boxSize() const;

    // The start of the text that stays as it is from one text to the next
    // (a channel's name): drawn once into a picture, and copied from there
    // while the text starts with it, on a raster device. Empty: none.
    void setLabel(const QString &label);

protected:
    void draw(QCPPainter *painter) override;

private:
    const QImage &labelPicture(qreal pixelRatio) const;

    QString label;
    mutable QImage picture; // the label as last drawn, and what it was drawn with
    mutable QFont pictureFont;
    mutable QColor pictureColour;
    mutable double labelAdvance = 0.0; // of the label in pictureFont
    mutable QString measuredText;
    mutable QFont measuredFont;
    mutable double measuredAdvance = 0.0;
};

#endif // TARVELO_READOUTTEXT_H
