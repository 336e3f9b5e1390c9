/*
 * Speaks the client side of RFB over a blocking socket, with no event loop needed. open() must
 * succeed first: it runs the handshake, stores the screen size and fixes the pixel format that
 * frame() relies on. frame() and click() then send requests over the same connection. Incoming
 * data is parsed strictly in stream order, so a failure drops the connection through fail()
 * instead of trying to resynchronise.
 */
#include "rfbviewer.h"

#include <QHostAddress>

namespace {

enum ClientMessage : quint8 {
    SetPixelFormat = 0,
    SetEncodings = 2,
    UpdateRequest = 3,
    Pointer = 5
};
constexpr quint8 FramebufferUpdate = 0;
constexpr qint32 RawEncoding = 0;

// Each field is a value and its width in bytes, highest byte first: {640, 2} is 0x0280, so shifts
// 8 and 0 append 02 80. A zero value with width 3 serves as padding.
QByteArray bigEndian(std::initializer_list<std::pair<quint32, int>> fields)
{
    QByteArray bytes;
    for (const auto &[value, width] : fields)
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
            bytes.append(static_cast<char>((value >> shift) & 0xff));
    return bytes;
}

} // namespace

// Returns false so that callers can leave with its result. The abort leaves the socket
// unconnected, so open() can be tried again on the same object.
bool RfbViewer::fail(const QString &why)
{
    lastError = why;
    socket.abort();
    return false;
}

// TCP may deliver a message in pieces, so this loops until the length is complete. The timeout
// bounds each wait, not the whole read; a length of 0 succeeds at once.
bool RfbViewer::readExactly(char *data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs))
            return fail(QStringLiteral("no data from the server: ") + socket.errorString());
        done += socket.read(data + done, length - done);
    }
    return true;
}

// The width read follows from T: as quint16, bytes 04 00 become 4 * 256 + 0 = 1024.
template <typename T> bool RfbViewer::readBig(T &value)
{
    unsigned char bytes[sizeof(T)];
    if (!readExactly(reinterpret_cast<char *>(bytes), sizeof(T)))
        return false;
    value = 0;
    for (unsigned char byte : bytes)
        value = static_cast<T>((value << 8) | byte);
    return true;
}

// write() merely queues the bytes; without an event loop, the waits push them out.
bool RfbViewer::send(const QByteArray &bytes)
{
    socket.write(bytes);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs))
            return fail(QStringLiteral("cannot send: ") + socket.errorString());
    return true;
}

bool RfbViewer::open(quint16 port)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(timeoutMs))
        return fail(socket.errorString());

    QByteArray version(12, '\0');
    if (!readExactly(version.data(), version.size()))
        return false;
    if (!version.startsWith("RFB 003."))
        return fail(QStringLiteral("not an RFB server: ") + QString::fromLatin1(version));
    quint32 security = 0;
    if (!send("RFB 003.003\n") || !readBig(security))
        return false;
    // In protocol 3.3 the server dictates the security type, and 1 means none, so no reply is due
    // before the next step.
    if (security != 1)
        return fail(QStringLiteral("the server wants authentication %1").arg(security));

    // Shared session; the server answers with its screen and name.
    quint16 width = 0, height = 0;
    QByteArray pixelFormat(16, '\0');
    quint32 nameLength = 0;
    if (!send(QByteArray(1, '\1')) || !readBig(width) || !readBig(height) ||
        !readExactly(pixelFormat.data(), pixelFormat.size()) || !readBig(nameLength))
        return false;
    // The name is unused, but must be consumed or its bytes would be read as the next server
    // message.
    QByteArray name(static_cast<int>(nameLength), '\0');
    if (!readExactly(name.data(), name.size()))
        return false;
    size = QSize(width, height);

    // 32 bits per pixel, depth 24, little endian, true colour, 8 bits each
    // for red, green and blue at bits 16, 8 and 0: QImage::Format_RGB32.
    const QByteArray format = bigEndian({{SetPixelFormat, 1},
                                         {0, 3},
                                         {32, 1},
                                         {24, 1},
                                         {0, 1},
                                         {1, 1},
                                         {255, 2},
                                         {255, 2},
                                         {255, 2},
                                         {16, 1},
                                         {8, 1},
                                         {0, 1},
                                         {0, 3}});
    const QByteArray encodings = bigEndian({{SetEncodings, 1}, {0, 1}, {1, 2}, {RawEncoding, 4}});
    return send(format + encodings);
}

QImage RfbViewer::frame()
{
    // The 0 after the message type asks for a full update, not just changes since the last one.
    const QByteArray request = bigEndian({{UpdateRequest, 1},
                                          {0, 1},
                                          {0, 2},
                                          {0, 2},
                                          {quint32(size.width()), 2},
                                          {quint32(size.height()), 2}});
    if (!send(request))
        return {};
    quint8 type = 0, padding = 0;
    quint16 rectangles = 0;
    if (!readBig(type) || !readBig(padding) || !readBig(rectangles))
        return {};
    if (type != FramebufferUpdate) {
        fail(QStringLiteral("unexpected server message %1").arg(type));
        return {};
    }
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int i = 0; i < rectangles; ++i) {
        quint16 x = 0, y = 0, width = 0, height = 0;
        qint32 encoding = 0;
        if (!readBig(x) || !readBig(y) || !readBig(width) || !readBig(height) || !readBig(encoding))
            return {};
        // The sums are computed as int, so 16-bit values cannot wrap; this check keeps the row
        // writes below inside the image.
        if (encoding != RawEncoding || x + width > size.width() || y + height > size.height()) {
            fail(QStringLiteral("unexpected rectangle (encoding %1)").arg(encoding));
            return {};
        }
        for (int row = 0; row < height; ++row) {
            char *line = reinterpret_cast<char *>(image.scanLine(y + row)) + x * 4;
            if (!readExactly(line, width * 4))
                return {};
        }
    }
    return image;
}

bool RfbViewer::click(QPoint point)
{
    const auto pointer = [&](quint32 buttons) {
        return bigEndian(
            {{Pointer, 1}, {buttons, 1}, {quint32(point.x()), 2}, {quint32(point.y()), 2}});
    };
    // Moves there first, then presses and releases button 1. No reply follows: the effect shows in
    // a later frame().
    return send(pointer(0) + pointer(1) + pointer(0));
}
