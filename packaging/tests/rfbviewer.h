#ifndef TARVELO_RFBVIEWER_H
#define TARVELO_RFBVIEWER_H

// A minimal RFB (VNC) viewer: enough to watch and click a Qt program that
// runs headless on Qt's "vnc" platform, from outside its process.
// Protocol 3.3, no authentication, raw encoding, 32-bit true colour.

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QTcpSocket>

class RfbViewer
{
public:
    // Each wait for the server gives up after this long (a generous bound,
    // not an expectation).
    explicit RfbViewer(int timeoutMs) : timeoutMs(timeoutMs) {}

    // Connects to the server on the local host and completes the handshake.
    // False (with error() saying why) when no server answers there.
    bool open(quint16 port);
    QString error() const { return lastError; }
    QSize screenSize() const { return size; }

    // The whole screen as it is now; a null image on failure.
    QImage frame();
    // A left click: press and release at the point.
    bool click(QPoint point);

private:
    bool readExactly(char *data, qint64 length);
    template <typename T> bool readBig(T &value);
    bool send(const QByteArray &bytes);
    bool fail(const QString &why);

    int timeoutMs;
    QTcpSocket socket;
    QSize size;
    QString lastError;
};

#endif // TARVELO_RFBVIEWER_H
