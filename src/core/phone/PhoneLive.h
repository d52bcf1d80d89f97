#pragma once
// The live side of the phone server: the results page with its push socket, and the remote control.
// It lives in the server's thread. The draw screen never waits for it and it never asks the draw screen
// anything synchronously: the screen publishes its status line into a mutex-guarded value and tells it
// "look again"; the results are read on the server's own connection; a Space from the remote goes to the
// screen as a queued call and comes back the same way with what it did.

#include "core/phone/PhoneRemote.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QHttpServerRequest;
class QHttpServerResponder;
class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketServer;
struct sqlite3;

// Shared by the draw screen's thread and the server's, under its mutex.
struct TPhoneShared {
    QMutex mutex;
    QString state;           // the draw screen's status line as last published
    QObject *live = nullptr; // the live side while the server runs
    quint16 socketPort = 0;  // where the results page's socket connects; 0: none, the page polls
};

// How long a remote Space waits for the draw screen (a box it opened, say) before the phone is told to
// try again: inside the server's deadline for a whole request, so the phone hears it before the cut.
inline constexpr int RemoteAnswerTimeoutMs = 4000;
// Results pages connected at once; more are closed and poll instead.
inline constexpr int MaxResultsSockets = 2000;
// A results socket is pinged this often and closed when it has not answered for three pings.
inline constexpr int ResultsPingMs = 15'000;
// How often the server looks whether someone else changed the database (an edit, a voiding).
inline constexpr int ResultsWatchMs = 500;

class TPhoneLive : public QObject {
    Q_OBJECT
public:
    // `onSpace` runs on the server's thread for each admitted Space, with the number Answer takes back.
    TPhoneLive(QString dbPath, std::shared_ptr<TPhoneShared> shared, QString code,
               std::function<void(quint64)> onSpace);
    ~TPhoneLive() override;

    // Listens for results sockets; false when it cannot (the page polls then).
    bool ListenSockets(const QHostAddress &address, quint16 port);
    // Answers the request when its path is one of ours, with responders `respond` makes; false when not.
    bool Handle(const QHttpServerRequest &request, QTcpSocket *socket,
                const std::function<QHttpServerResponder()> &respond);
    // Reads the results again and pushes them to every socket when they changed.
    void Refresh();
    // The draw screen's answer to a remote Space.
    void Answer(quint64 request, int status, const QByteArray &body);

private:
    QByteArray Results();
    void Login(const QHttpServerRequest &request, QHttpServerResponder responder);
    void Space(const QHttpServerRequest &request, QTcpSocket *socket, QHttpServerResponder responder);
    void NewSocket();
    void Watch();
    void Ping();

    QString FDbPath;
    std::shared_ptr<TPhoneShared> FShared;
    TRemoteGate FGate;
    std::function<void(quint64)> FOnSpace;
    sqlite3 *FDb = nullptr;
    qint64 FDataVersion = -1;
    QByteArray FResults; // the last results read, as sent
    QWebSocketServer *FSockets = nullptr;
    std::map<QWebSocket *, qint64> FClients; // each socket with when it last answered
    QTimer *FWatch = nullptr;
    QTimer *FPing = nullptr;
    struct TPending;
    std::map<quint64, std::unique_ptr<TPending>> FPending;
    quint64 FNextRequest = 1;
};
