#pragma once
// What the phone server's tests share: an answer read from raw bytes on 127.0.0.1, and a bounded wait
// that lets the message loop run.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace RawHttp {

struct TReply {
    int status = 0;
    QByteArray head;
    QByteArray body;
    QJsonObject Json() const { return QJsonDocument::fromJson(body).object(); }
    QString Message() const { return Json().value("message").toString(); }
};

// The answer in the bytes read so far; `whole` tells whether its body is complete.
inline TReply Parse(const QByteArray &data, bool *whole)
{
    TReply reply;
    *whole = false;
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return reply;
    reply.head = data.left(end);
    reply.status = reply.head.split(' ').value(1).toInt();
    qsizetype length = -1;
    for (const QByteArray &line : reply.head.split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    reply.body = data.mid(end + 4);
    *whole = length >= 0 && reply.body.size() >= length;
    return reply;
}

// Runs the message loop until `done` says so, at most 5 seconds.
template <typename F>
bool WaitFor(F done, int stepMs = 20)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, stepMs);
    return done();
}

} // namespace RawHttp
