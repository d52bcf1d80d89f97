#pragma once
// The server inside the program that phones on the venue's network reach: the sign-in page and its
// interface. It runs in a thread of its own with a database connection of its own, so nothing it does
// holds up the draw screen; the draw screen hears of sign-ins through queued signals. It serves only
// pages compiled into the program, never a file of the program folder, and takes every request as hostile
// until checked: bodies, headers and idle connections have limits, and names reach the database only
// as bound values.

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class TPhoneThread;
struct TPhoneShared;

// Limits on what one request may bring.
inline constexpr qint64 MaxPhoneBodyBytes = 16 * 1024;
// Everything of one request (request line, headers and body) before the connection is cut.
inline constexpr qint64 MaxPhoneRequestBytes = 64 * 1024;
// An idle connection is closed after this long.
inline constexpr int PhoneIdleTimeoutMs = 30'000;
// A request not whole this long after its first byte (a phone trickling it) is cut.
inline constexpr int PhoneRequestDeadlineMs = 5'000;
// Connections open at once; beyond it the longest idle one makes room, or the new one is closed when none
// is idle.
inline constexpr int MaxPhoneConnections = 500;
// Sign-ins waiting for the database; beyond it a phone hears "请稍后再试" (503) at once.
inline constexpr int PhoneSignInQueue = 32;
// Sign-ins one address may send: a burst, then so many a second. A venue's Wi-Fi often puts every phone
// behind one address, so this is far above what people type (2,000 people in 20 seconds) and only
// stops a program hammering the server.
inline constexpr int PhoneSignInBurst = 200;
inline constexpr int PhoneSignInPerSecond = 100;

// What the server allows, the program's limits by default; a test may make them small.
struct TPhoneLimits {
    int idleTimeoutMs = PhoneIdleTimeoutMs;
    int requestDeadlineMs = PhoneRequestDeadlineMs;
    int maxConnections = MaxPhoneConnections;
    int signInQueue = PhoneSignInQueue;
    int signInBurst = PhoneSignInBurst;
    int signInPerSecond = PhoneSignInPerSecond;
};

class TPhoneServer : public QObject {
    Q_OBJECT
public:
    explicit TPhoneServer(QObject *parent = nullptr);
    ~TPhoneServer() override;

    // Starts listening at the address (empty: every address of the machine) and port, with the database
    // at `dbPath`. Answers at once; `started` or `failed` follows from the server's thread.
    void Start(const QString &address, quint16 port, const QString &dbPath);
    void Stop();
    bool Running() const;
    // The port listened on, once started (the one asked for, or the one the system chose for 0).
    quint16 Port() const { return FPort; }
    QString Address() const { return FAddress; }
    // The limits the next Start takes.
    void SetLimits(const TPhoneLimits &limits) { FLimits = limits; }
    // With it on, a name not on the list joins as a new participant when it signs in.
    void SetOpenJoin(bool on) { FOpenJoin->store(on); }
    // The address a phone opens: the one listened on, or the machine's first address on a network.
    QString PageUrl() const;

    // The results page and the remote control. The draw screen publishes its status line after every
    // change (the server reads the winners itself), answers each `remoteSpace` with what the Space did,
    // and alone shows the remote's code.
    void PublishState(const QString &state);
    void AnswerRemote(quint64 request, const QString &state, const QStringList &recorded);
    void RefuseRemote(quint64 request, const QString &why);
    QString RemoteCode() const { return FRemoteCode; }
    // Where the results page's socket listens (0: nowhere, the page polls).
    quint16 SocketPort() const;

Q_SIGNALS:
    void started(quint16 port);
    // Why it does not listen, for the operator (Chinese).
    void failed(const QString &why);
    // A person signed in (not again): who, and the counts after it.
    void signedIn(qint64 nameId, const QString &name, bool joined, int signedInCount, int participants);
    // A phone of the remote control pressed Space; answer with AnswerRemote or RefuseRemote.
    void remoteSpace(quint64 request);

private:
    std::unique_ptr<TPhoneThread> FThread;
    std::shared_ptr<std::atomic<bool>> FOpenJoin;
    quint16 FPort = 0;
    QString FAddress;
    std::shared_ptr<TPhoneShared> FShared;
    QString FRemoteCode;
    void PostToLive(quint64 request, int status, const QByteArray &body);
    TPhoneLimits FLimits;
};
