// The yardsticks for start-up and memory: a minimal program that shows a
// QMainWindow holding a QCustomPlot or, with "form", the program's own form
// set up on a bare QMainWindow (what no program showing that form can leave
// out), built and started exactly like the program's own probe
// (probewindow.cpp) and reporting the same way.
//
//   startup WIDTH HEIGHT [form]   first painted frame; peak RSS
//   hold HOLD_MS WIDTH HEIGHT     shown for HOLD_MS after its first frame,
//                                 redrawing twice a second; peak RSS

#include "benchutil.h"
#include "firstframe.h"

#include "ui_mainwindow.h"

#include <QMainWindow>
#include <QTimer>
#include <qcustomplot.h>

#include <cstdio>

int main(int argc, char *argv[])
{
    FirstFrameApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString mode = arguments.value(1);
    const int sizeAt = mode == QLatin1String("hold") ? 3 : 2;

    QMainWindow window;
    Ui::MainWindow form;
    QCustomPlot *plot = nullptr;
    if (mode == QLatin1String("startup") && arguments.value(4) == QLatin1String("form")) {
        form.setupUi(&window);
        plot = form.widgetCustomPlot;
    } else {
        plot = new QCustomPlot(&window);
        window.setCentralWidget(plot);
    }
    const int width = arguments.value(sizeAt).toInt();
    const int height = arguments.value(sizeAt + 1).toInt();
    if (width > 0 && height > 0)
        window.resize(width, height);

    if (mode == QLatin1String("startup")) {
        application.onFirstFrame([](qint64 firstFrameNs) {
            Bench::report("first_frame_ns", double(firstFrameNs));
            Bench::report("major_faults", double(Bench::majorPageFaults()));
            Bench::report("peak_rss_kib", double(Bench::peakRssKiB()));
            endProbe();
        });
    } else if (mode == QLatin1String("hold")) {
        const int holdMs = arguments.value(2).toInt();
        application.onFirstFrame([plot, holdMs](qint64) {
            auto *redraw = new QTimer(plot);
            QObject::connect(redraw, &QTimer::timeout, plot,
                             [plot] { plot->replot(QCustomPlot::rpImmediateRefresh); });
            redraw->start(500);
            QTimer::singleShot(holdMs, plot, [] {
                Bench::report("peak_rss_kib", double(Bench::peakRssKiB()));
                endProbe();
            });
        });
    } else {
        std::fprintf(stderr, "usage: %s startup WIDTH HEIGHT [form] | hold HOLD_MS WIDTH HEIGHT\n",
                     argv[0]);
        return 2;
    }

    window.show();
    return application.exec();
}
