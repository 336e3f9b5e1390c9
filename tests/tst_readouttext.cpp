// A line of the cursor readout on a plot of its own: it stands in the box
// where the plot's own text item would stand it, with its letters where that
// item would write them.

#include "readouttext.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QtTest>
#include <qcustomplot.h>

#include <memory>

namespace {

const QColor ground(200, 200, 200);
const QMargins padding(4, 1, 4, 1);

// A plot on a grey ground, its axes and grid hidden: only the items draw.
std::unique_ptr<QCustomPlot> bareQuietPlot()
{
    auto plot = std::make_unique<QCustomPlot>();
    plot->resize(400, 300);
    plot->setBackground(ground);
    plot->axisRect()->setBackground(ground);
    plot->xAxis->setRange(0.0, 100.0);
    plot->yAxis->setRange(0.0, 100.0);
    for (QCPAxis *axis : {plot->xAxis, plot->yAxis}) {
        axis->setVisible(false);
        axis->grid()->setVisible(false);
    }
    return plot;
}

QImage picture(QCustomPlot &plot)
{
    return plot.toPixmap(plot.width(), plot.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel the predicate picks.
template <typename Pick> QRect boundsWhere(const QImage &image, Pick picked)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (picked(image.pixelColor(x, y)))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

QRect boundsOf(const QImage &image, const QColor &colour)
{
    return boundsWhere(image, [&colour](const QColor &pixel) { return pixel == colour; });
}

// Where the letters left any ink: pixels neither of the box nor of the ground.
QRect inkOf(const QImage &image)
{
    return boundsWhere(
        image, [](const QColor &pixel) { return pixel != QColor(Qt::white) && pixel != ground; });
}

void placeText(QCPItemText *text, const QString &words, Qt::Alignment alignment)
{
    text->setText(words);
    text->setPadding(padding);
    text->setBrush(Qt::white);
    text->setColor(Qt::blue);
    // As the readout writes its lines. (Centred, the plot's item rounds each
    // half of its box outwards, a pixel wider at times.)
    text->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setAntialiased(false);
    text->setPositionAlignment(alignment);
    text->position->setType(QCPItemPosition::ptAbsolute);
    text->position->setCoords(200, 150);
}

} // namespace

class TestReadoutText : public QObject
{
    Q_OBJECT

private slots:
    void textBoxAsThePlotsTextItemStandsIt_data();
    void textBoxAsThePlotsTextItemStandsIt();
    void labelStaysTextInAPdf();
};

void TestReadoutText::textBoxAsThePlotsTextItemStandsIt_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("label"); // drawn from its picture
    QTest::addColumn<int>("alignment");
    const int right = Qt::AlignLeft | Qt::AlignTop;
    QTest::newRow("frequency, right of a line") << "650.350 kHz"
                                                << "" << right;
    QTest::newRow("channel, left of a line") << "Chanel3 1002"
                                             << "Chanel3 " << int(Qt::AlignRight | Qt::AlignTop);
    QTest::newRow("centred, a gap") << "Chanel1 \u2014"
                                    << "Chanel1 " << int(Qt::AlignCenter);
    QTest::newRow("in dB") << "Chanel4 -12.34 dB"
                           << "Chanel4 " << int(Qt::AlignRight | Qt::AlignBottom);
    QTest::newRow("a label the text does not start with") << "Chanel3 77"
                                                          << "Chanel2 " << right;
}

void TestReadoutText::textBoxAsThePlotsTextItemStandsIt()
{
    QFETCH(QString, words);
    QFETCH(QString, label);
    QFETCH(int, alignment);
    auto plain = bareQuietPlot();
    placeText(new QCPItemText(plain.get()), words, Qt::Alignment(alignment));
    auto readout = bareQuietPlot();
    auto *text = new ReadoutText(readout.get());
    placeText(text, words, Qt::Alignment(alignment));
    text->setLabel(label);

    const QImage expected = picture(*plain);
    const QImage image = picture(*readout);
    const QRect box = boundsOf(image, Qt::white);
    QCOMPARE(box, boundsOf(expected, Qt::white));
    QCOMPARE(QSizeF(box.size()), text->boxSize());
    // The letters where the plot's item puts them, inside the box's padding.
    const QRect letters = inkOf(image);
    QVERIFY(!letters.isEmpty());
    QCOMPARE(letters, inkOf(expected));
    QVERIFY(box.marginsRemoved(QMargins(padding.left(), 0, padding.right(), 0)).contains(letters));
}

// A PDF of the plot keeps the readout as text: no picture of the label in it.
void TestReadoutText::labelStaysTextInAPdf()
{
    auto plot = bareQuietPlot();
    auto *text = new ReadoutText(plot.get());
    placeText(text, QStringLiteral("Chanel2 737"), Qt::AlignLeft | Qt::AlignTop);
    text->setLabel(QStringLiteral("Chanel2 "));
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setPageSize(QPageSize(QSizeF(plot->width(), plot->height()), QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        QCPPainter painter(&writer);
        plot->toPainter(&painter, plot->width(), plot->height());
    }
    QVERIFY(pdf.data().startsWith("%PDF-"));
    QVERIFY(!pdf.data().contains("/Subtype /Image"));
}

QTEST_MAIN(TestReadoutText)
#include "tst_readouttext.moc"
