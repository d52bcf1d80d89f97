#pragma once
// Sign-in from phones: a person says their name (and their work number when the name is not unique on
// the list) and is recorded as present. Runs on the server's thread, on a connection of its own: the
// kept connection of SqliteHelper belongs to the user-interface thread. Everything a phone sends reaches
// the engine only as a bound value.

#include <QString>

#include <vector>

struct sqlite3;

// The answers a phone gets, exactly as the phone page shows them.
inline const QString SignedInText = QStringLiteral("签到成功");
inline const QString AlreadySignedInText = QStringLiteral("已经签到过了，无需重复签到");
inline const QString NotOnListText = QStringLiteral("名单中没有找到这个名字，请联系工作人员");
inline const QString NeedWorkIdText = QStringLiteral("名单中有同名人员，请再填写工号");
inline const QString DeviceTakenText = QStringLiteral("这部手机已经为别人签到过了，一部手机只能为一个人签到");
inline const QString BadNameText = QStringLiteral("名字不能为空，不能超过 50 个字，也不能含有控制字符");

// The longest name or work number a phone may send (in characters).
inline constexpr int MaxSignInNameLength = 50;

// "已签到 N / M 人"
QString SignedInCountText(int signedIn, int participants);

// The name as it is compared: blanks at both ends dropped, runs of blanks made one. Empty when the text
// cannot be a name: empty, longer than MaxSignInNameLength, or holding a control character or a broken
// UTF-16 character.
QString CleanSignInText(const QString &text);

// Whether a device token from a cookie is one this program gives out (32 hexadecimal digits).
bool IsDeviceToken(const QString &token);
// A new device token from the system's secure source.
QString NewDeviceToken();

struct TSignInAnswer {
    enum TKind { SignedIn, AlreadySignedIn, NotOnList, NeedWorkId, DeviceTaken, BadName };
    TKind kind = NotOnList;
    qint64 nameId = 0;   // the person signed in (SignedIn, AlreadySignedIn)
    QString name;        // their name on the list
    bool joined = false; // added to the list by this sign-in
    bool ok() const { return kind == SignedIn || kind == AlreadySignedIn; }
    QString message() const;
};

// What one phone sends.
struct TSignInRequest {
    QString name;
    QString workId;
    QString device;
};

struct TSignInCounts {
    int signedIn = 0;
    int participants = 0;
};

class TSignInStore {
public:
    // Opens a keyed connection of its own to the database at the full path; raises ESQLiteException.
    explicit TSignInStore(const QString &dbPath);
    ~TSignInStore();
    TSignInStore(const TSignInStore &) = delete;
    TSignInStore &operator=(const TSignInStore &) = delete;

    // Signs in the person of that name (and work number, when the name is not unique). A device signs in
    // one person; signing in the same person again is harmless. With `openJoin` a name not on the list
    // joins it. Raises ESQLiteException when the engine fails.
    TSignInAnswer SignIn(const QString &name, const QString &workId, const QString &device, bool openJoin);
    // The same for several phones at once, in one write; the answers in the same order. An engine error
    // raised writes none of them.
    std::vector<TSignInAnswer> SignInMany(const std::vector<TSignInRequest> &requests, bool openJoin);
    TSignInCounts Counts();

private:
    // Who the phone means, by reading alone: the person (in `nameId`), the final answer, or, when the
    // name joins the list, its clean text in `joining`.
    TSignInAnswer Find(const QString &name, const QString &workId, bool openJoin, QString *joining);
    // Signs in the person found (or joins the name first) inside the open write; the answer says how.
    void Record(TSignInAnswer &answer, const QString &joining, const QString &device, const QString &now);

    sqlite3 *FDb = nullptr;
};
