#include "core/phone/SignIn.h"

#include "core/data/SqliteEngine.h"
#include "core/data/SqliteHelper.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <vector>

namespace {

// One prepared statement, finalised at the end of its scope.
class TStatement {
public:
    TStatement(sqlite3 *db, const char *sql) : FDb(db), FSql(sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &FStmt, nullptr) != SQLITE_OK)
            RaiseEngineError(db, QStringLiteral("Error preparing SQL statement"), QString::fromUtf8(sql));
    }
    ~TStatement() { sqlite3_finalize(FStmt); }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    TStatement &Bind(int at, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(FStmt, at, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TStatement &Bind(int at, qint64 value)
    {
        sqlite3_bind_int64(FStmt, at, value);
        return *this;
    }
    // True while there is a row.
    bool Step()
    {
        const int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            RaiseEngineError(FDb, QStringLiteral("Error executing SQL statement"), QString::fromUtf8(FSql));
        return false;
    }
    qint64 Integer(int column) const { return sqlite3_column_int64(FStmt, column); }
    QString Text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(FStmt, column)),
                                 sqlite3_column_bytes(FStmt, column));
    }

private:
    sqlite3 *FDb;
    const char *FSql;
    sqlite3_stmt *FStmt = nullptr;
};

void Exec(sqlite3 *db, const char *sql)
{
    TStatement(db, sql).Step();
}

// A write transaction that is rolled back unless committed (an error unwinding included).
class TWrite {
public:
    explicit TWrite(sqlite3 *db) : FDb(db) { Exec(db, "BEGIN IMMEDIATE"); }
    ~TWrite()
    {
        if (!FDone)
            sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit()
    {
        Exec(FDb, "COMMIT");
        FDone = true;
    }

private:
    sqlite3 *FDb;
    bool FDone = false;
};

struct TPerson {
    qint64 id;
    QString title;
};

// The parts of a list entry: "张三 销售部 1024" holds the name 张三 and the work number 1024.
QStringList Parts(const QString &title)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,，、;；/|()（）\\[\\]【】<>《》:：_-]+"));
    return title.split(separators, Qt::SkipEmptyParts);
}

bool HasPart(const QString &title, const QString &part)
{
    return Parts(title).contains(part, Qt::CaseInsensitive);
}

} // namespace

QString SignedInCountText(int signedIn, int participants)
{
    return QStringLiteral("已签到 %1 / %2 人").arg(signedIn).arg(participants);
}

QString CleanSignInText(const QString &text)
{
    if (text.size() > 4 * MaxSignInNameLength || !IsStorableText(text))
        return QString();
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            if (c != u'\t' && c != u'\n' && c != u'\r')
                return QString();
    const QString clean = text.simplified();
    return clean.size() > MaxSignInNameLength ? QString() : clean;
}

bool IsDeviceToken(const QString &token)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    return hex.match(token).hasMatch();
}

QString NewDeviceToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

QString TSignInAnswer::message() const
{
    switch (kind) {
    case SignedIn: return SignedInText;
    case AlreadySignedIn: return AlreadySignedInText;
    case NeedWorkId: return NeedWorkIdText;
    case DeviceTaken: return DeviceTakenText;
    case BadName: return BadNameText;
    case NotOnList: break;
    }
    return NotOnListText;
}

TSignInStore::TSignInStore(const QString &dbPath) : FDb(OpenKeyed(dbPath)) {}

TSignInStore::~TSignInStore()
{
    sqlite3_close(FDb);
}

TSignInAnswer TSignInStore::SignIn(const QString &rawName, const QString &rawWorkId, const QString &device,
                                   bool openJoin)
{
    return SignInMany({{rawName, rawWorkId, device}}, openJoin).front();
}

std::vector<TSignInAnswer> TSignInStore::SignInMany(const std::vector<TSignInRequest> &requests, bool openJoin)
{
    // Finding the people only reads: the write below holds the database for a moment only, so the draw
    // screen's own writes never wait behind a search.
    std::vector<TSignInAnswer> answers;
    std::vector<QString> joining(requests.size()); // the clean name of one who joins the list
    bool anyWrite = false;
    for (size_t i = 0; i < requests.size(); ++i) {
        answers.push_back(Find(requests[i].name, requests[i].workId, openJoin, &joining[i]));
        anyWrite = anyWrite || answers.back().nameId != 0 || !joining[i].isEmpty();
    }
    if (!anyWrite)
        return answers;
    // All of them in one transaction: the engine's costly part, making the commit durable, is paid once
    // for a hall of phones, not once a phone.
    TWrite write(FDb);
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (size_t i = 0; i < requests.size(); ++i)
        if (answers[i].nameId != 0 || !joining[i].isEmpty())
            Record(answers[i], joining[i], requests[i].device, now);
    write.Commit();
    return answers;
}

TSignInAnswer TSignInStore::Find(const QString &rawName, const QString &rawWorkId, bool openJoin, QString *joining)
{
    TSignInAnswer answer;
    const QString name = CleanSignInText(rawName);
    const QString workId = CleanSignInText(rawWorkId);
    if (name.isEmpty() || (workId.isEmpty() && !rawWorkId.trimmed().isEmpty())) {
        answer.kind = TSignInAnswer::BadName;
        return answer;
    }
    // The entry that is the name itself, else the entries holding it as a part ("张三 1024").
    std::vector<TPerson> found;
    {
        TStatement exact(FDb, "select id, Title from tb_Name where lower(Title) = lower(?1) limit 100");
        exact.Bind(1, name);
        while (exact.Step())
            found.push_back({exact.Integer(0), exact.Text(1)});
    }
    if (found.empty()) {
        TStatement within(FDb, "select id, Title from tb_Name where instr(lower(Title), lower(?1)) > 0 limit 2000");
        within.Bind(1, name);
        while (within.Step())
            if (const QString title = within.Text(1); HasPart(title, name))
                found.push_back({within.Integer(0), title});
    }
    if (found.size() > 1) {
        if (workId.isEmpty()) {
            answer.kind = TSignInAnswer::NeedWorkId;
            return answer;
        }
        std::erase_if(found, [&](const TPerson &p) { return !HasPart(p.title, workId); });
        if (found.size() != 1)
            return answer; // not on the list: never a hint at who else is
    }
    if (found.empty()) {
        if (openJoin)
            *joining = name;
        return answer;
    }
    answer.nameId = found.front().id;
    answer.name = found.front().title;
    return answer;
}

void TSignInStore::Record(TSignInAnswer &answer, const QString &joining, const QString &device, const QString &now)
{
    // A phone that signed in somebody else signs in nobody more (and adds nobody to the list).
    const auto deviceTaken = [&](qint64 nameId) {
        if (device.isEmpty())
            return false;
        TStatement taken(FDb, "select 1 from tb_SignIn where Device = ?1 and NameID <> ?2");
        return taken.Bind(1, device).Bind(2, nameId).Step();
    };
    if (!joining.isEmpty()) {
        if (deviceTaken(0)) {
            answer.kind = TSignInAnswer::DeviceTaken;
            return;
        }
        // The same name may have joined a moment ago, in this very batch.
        TStatement same(FDb, "select id from tb_Name where Title = ?1");
        if (same.Bind(1, joining).Step()) {
            answer.nameId = same.Integer(0);
        } else {
            TStatement add(FDb, "insert into tb_Name (Title, PicName) values (?1, '')");
            add.Bind(1, joining).Step();
            answer.nameId = sqlite3_last_insert_rowid(FDb);
            answer.joined = true;
        }
        answer.name = joining;
    } else {
        // Deleted from the list since it was found: not on the list any more.
        TStatement still(FDb, "select 1 from tb_Name where id = ?1");
        if (!still.Bind(1, answer.nameId).Step()) {
            answer = TSignInAnswer();
            return;
        }
    }
    {
        TStatement already(FDb, "select 1 from tb_SignIn where NameID = ?1");
        if (already.Bind(1, answer.nameId).Step()) {
            answer.kind = TSignInAnswer::AlreadySignedIn;
            return;
        }
    }
    if (deviceTaken(answer.nameId)) {
        answer.kind = TSignInAnswer::DeviceTaken;
        return;
    }
    TStatement record(FDb, "insert into tb_SignIn (NameID, Time, Device) values (?1, ?2, ?3)");
    record.Bind(1, answer.nameId).Bind(2, now).Bind(3, device).Step();
    answer.kind = TSignInAnswer::SignedIn;
}

TSignInCounts TSignInStore::Counts()
{
    TStatement count(FDb, "select (select count(*) from tb_SignIn), (select count(*) from tb_Name)");
    count.Step();
    return {static_cast<int>(count.Integer(0)), static_cast<int>(count.Integer(1))};
}
