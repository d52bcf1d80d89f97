#pragma once
// The remote control's door: a six-digit code that only the operator's screen shows, made afresh at each
// start of the program, and the tokens of the phones that gave it. An address that gives five wrong codes
// is locked out for five minutes, so the code cannot be guessed from the hall. No widgets, no clock of
// its own: the time comes in, so the lockout is checked without waiting for it.

#include <QHash>
#include <QSet>
#include <QString>

inline constexpr int RemoteWrongCodesBeforeLockout = 5;
inline constexpr qint64 RemoteLockoutMs = 5 * 60 * 1000;
// Addresses remembered at most (each with its wrong codes); the oldest lockouts that ended go first.
inline constexpr int RemoteAddressesKept = 10'000;

inline const QString RemoteWrongCodeText = QStringLiteral("口令不对，请看抽奖电脑菜单“手机遥控口令”");
inline const QString RemoteLockedOutText = QStringLiteral("口令输错次数太多，请五分钟后再试");
inline const QString RemoteNeedLoginText = QStringLiteral("请先输入遥控口令");

// Six decimal digits from the system's secure source, every value equally likely.
QString NewRemoteCode();
// The code of this start of the program: made at the first call, the same until the program ends.
QString ProgramRemoteCode();

class TRemoteGate {
public:
    explicit TRemoteGate(QString code) : FCode(std::move(code)) {}

    enum TVerdict { Accepted, Wrong, LockedOut };
    struct TLogin {
        TVerdict verdict = Wrong;
        QString token; // Accepted only: what the phone sends as "Authorization: Bearer <token>"
    };
    // A code from an address at `nowMs` (any steady clock in milliseconds).
    TLogin Login(const QString &address, const QString &code, qint64 nowMs);
    // Whether an Authorization header carries a token this gate gave out.
    bool Admits(const QByteArray &authorization) const;

private:
    struct TTries {
        int wrong = 0;
        qint64 lockedUntil = 0;
    };
    void Forget(qint64 nowMs);

    QString FCode;
    QSet<QString> FTokens;
    QHash<QString, TTries> FTries;
};
