#include "core/phone/PhoneRemote.h"

#include "core/phone/SignIn.h"

#include <QRandomGenerator>

QString NewRemoteCode()
{
    // bounded() takes no modulo of a wider value: every code is equally likely.
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1'000'000), 6, 10, QLatin1Char('0'));
}

QString ProgramRemoteCode()
{
    static const QString code = NewRemoteCode();
    return code;
}

TRemoteGate::TLogin TRemoteGate::Login(const QString &address, const QString &code, qint64 nowMs)
{
    if (!FTries.contains(address) && FTries.size() >= RemoteAddressesKept)
        Forget(nowMs);
    TTries &tries = FTries[address];
    if (tries.lockedUntil > nowMs)
        return {LockedOut, {}};
    if (tries.lockedUntil != 0)
        tries = {}; // the lockout is over: five more tries
    if (code.trimmed() != FCode || FCode.isEmpty()) {
        if (++tries.wrong < RemoteWrongCodesBeforeLockout)
            return {Wrong, {}};
        tries.lockedUntil = nowMs + RemoteLockoutMs;
        return {LockedOut, {}};
    }
    FTries.remove(address);
    const QString token = NewDeviceToken();
    FTokens.insert(token);
    return {Accepted, token};
}

bool TRemoteGate::Admits(const QByteArray &authorization) const
{
    const QByteArray scheme = "Bearer ";
    if (!authorization.startsWith(scheme))
        return false;
    const QString token = QString::fromLatin1(authorization.mid(scheme.size()).trimmed());
    return IsDeviceToken(token) && FTokens.contains(token);
}

void TRemoteGate::Forget(qint64 nowMs)
{
    // Addresses without a lockout in force are the ones that may go; locked ones stay locked.
    for (auto it = FTries.begin(); it != FTries.end();)
        it = it->lockedUntil <= nowMs ? FTries.erase(it) : std::next(it);
}
