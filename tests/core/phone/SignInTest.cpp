// Sign-in from phones on a connection of its own: who is found by name (and work number), what a phone
// is told, one person per phone, names that join, hostile names, and the draw that takes only the
// signed-in.

#include "TestSupport.h"

#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"
#include "core/draw/DrawSession.h"
#include "core/phone/SignIn.h"

#include <memory>

namespace {

using K = TSignInAnswer::TKind;

class SignIn : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        Provision();
        for (const char *name : {"张三 1001", "张三 1002", "李四", "王五（销售部）2001", "Tom"})
            ASSERT_TRUE(InsertName(QString::fromUtf8(name)));
        FStore = std::make_unique<TSignInStore>(DbPath());
    }
    void TearDown() override
    {
        FStore.reset();
        ProgramFolderTest::TearDown();
    }
    QStringList SignedIn()
    {
        return Column("select n.Title from tb_SignIn s join tb_Name n on n.id = s.NameID order by 1");
    }

    std::unique_ptr<TSignInStore> FStore;
};

const QString PhoneA = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString PhoneB = QStringLiteral("fedcba9876543210fedcba9876543210");

TEST_F(SignIn, FindsThePersonByNameOrByNameAndWorkNumber)
{
    struct {
        const char *name, *workId;
        K kind;
        const char *found; // the list entry signed in
    } cases[] = {
        {"李四", "", K::SignedIn, "李四"},
        {"  李四 ", "", K::AlreadySignedIn, "李四"},     // blanks around do not matter; again is harmless
        {"tom", "", K::SignedIn, "Tom"},                 // ASCII case ignored
        {"王五", "", K::SignedIn, "王五（销售部）2001"}, // the name as a part of the entry
        {"张三", "", K::NeedWorkId, ""},                 // two of that name: the work number decides
        {"张三", "9999", K::NotOnList, ""},
        {"张三", "1002", K::SignedIn, "张三 1002"},
        {"张", "", K::NotOnList, ""}, // a piece of a name is no name
        {"赵六", "", K::NotOnList, ""},
        {"'); delete from tb_Name; --", "", K::NotOnList, ""},
    };
    int phone = 0;
    for (const auto &c : cases) {
        // A phone of its own per person: the cases are about finding, not about phones.
        const QString device = QStringLiteral("%1").arg(++phone, 32, 10, QLatin1Char('0'));
        const TSignInAnswer a = FStore->SignIn(QString::fromUtf8(c.name), QString::fromUtf8(c.workId), device, false);
        EXPECT_EQ(a.kind, c.kind) << c.name << " " << c.workId;
        EXPECT_EQ(a.name, QString::fromUtf8(c.found)) << c.name;
    }
    EXPECT_EQ(SignedIn(), (QStringList{"Tom", "张三 1002", "李四", "王五（销售部）2001"}));
    EXPECT_EQ(Column("select count(*) from tb_Name"), QStringList{"5"});
}

TEST_F(SignIn, ThePhoneIsToldExactlyThisAndNeverOtherNames)
{
    EXPECT_EQ(FStore->SignIn("李四", "", PhoneA, false).message(), QStringLiteral("签到成功"));
    const TSignInAnswer unknown = FStore->SignIn("张", "", PhoneB, false);
    EXPECT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.message(), QStringLiteral("名单中没有找到这个名字，请联系工作人员"));
    EXPECT_FALSE(FStore->SignIn("张三", "", PhoneB, false).message().contains("1001"));
    EXPECT_TRUE(FStore->SignIn("李四", "", PhoneA, false).ok());
}

TEST_F(SignIn, APhoneSignsInOnePerson)
{
    EXPECT_EQ(FStore->SignIn("李四", "", PhoneA, false).kind, K::SignedIn);
    EXPECT_EQ(FStore->SignIn("Tom", "", PhoneA, false).kind, K::DeviceTaken);
    EXPECT_EQ(FStore->SignIn("李四", "", PhoneA, false).kind, K::AlreadySignedIn);
    // A phone that joins a new name and is refused leaves no new participant behind.
    EXPECT_EQ(FStore->SignIn("赵六", "", PhoneA, true).kind, K::DeviceTaken);
    EXPECT_EQ(FStore->SignIn("Tom", "", PhoneB, false).kind, K::SignedIn);
    EXPECT_EQ(SignedIn(), (QStringList{"Tom", "李四"}));
    EXPECT_EQ(Column("select count(*) from tb_Name where Title = '赵六'"), QStringList{"0"});
}

// Phones waiting together are written in one go, and each is answered as if they had come one after
// another: one phone, one person; a person once; a name joins the list once.
TEST_F(SignIn, PhonesSignedInTogetherAreAnsweredAsOneAfterAnother)
{
    const QString phones[] = {PhoneA, PhoneB, QStringLiteral("%1").arg(3, 32, 10, QLatin1Char('0')),
                              QStringLiteral("%1").arg(4, 32, 10, QLatin1Char('0'))};
    struct {
        const char *name;
        int phone;
        K kind;
    } cases[] = {
        {"李四", 0, K::SignedIn},        {"Tom", 0, K::DeviceTaken}, // the phone signed in 李四 a moment ago
        {"李四", 1, K::AlreadySignedIn},                             // and 李四 is in already
        {"赵六", 2, K::SignedIn},                                    // joins the list
        {"赵六", 3, K::AlreadySignedIn},                             // joined a moment ago: not twice on the list
        {"张三", 3, K::NeedWorkId},      {"李\u0001四", 3, K::BadName},
    };
    std::vector<TSignInRequest> requests;
    for (const auto &c : cases)
        requests.push_back({QString::fromUtf8(c.name), QString(), phones[c.phone]});
    const std::vector<TSignInAnswer> answers = FStore->SignInMany(requests, true);
    ASSERT_EQ(answers.size(), std::size(cases));
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i].kind, cases[i].kind) << cases[i].name;
    EXPECT_EQ(SignedIn(), (QStringList{"李四", "赵六"}));
    EXPECT_EQ(Column("select count(*) from tb_Name where Title = '赵六'"), QStringList{"1"});
    EXPECT_EQ(Column("select count(*) from tb_Name"), QStringList{"6"});
}

TEST_F(SignIn, WithOpenJoinANameNotOnTheListJoinsAsText)
{
    const QString html = QStringLiteral("<img src=x onerror=alert(1)>");
    const TSignInAnswer a = FStore->SignIn(html, "", PhoneA, true);
    EXPECT_EQ(a.kind, K::SignedIn);
    EXPECT_TRUE(a.joined);
    EXPECT_EQ(Column("select Title from tb_Name where id = " + QString::number(a.nameId)), QStringList{html});
    const TSignInCounts counts = FStore->Counts();
    EXPECT_EQ(SignedInCountText(counts.signedIn, counts.participants), QStringLiteral("已签到 1 / 6 人"));
}

TEST_F(SignIn, HostileNamesAreRefusedAndWriteNothing)
{
    const QString cases[] = {QString(),
                             QStringLiteral("   "),
                             QString(10'000, QLatin1Char('x')),
                             QStringLiteral("李\u0001四"),
                             QString(51, QChar(0x738B)),
                             QString(QChar(0xD800))};
    for (const QString &name : cases) {
        EXPECT_EQ(FStore->SignIn(name, "", PhoneA, true).kind, K::BadName) << name.size();
        EXPECT_EQ(FStore->SignIn("李四", name.size() > 3 ? name : QStringLiteral("1\u0002"), PhoneA, true).kind,
                  K::BadName);
    }
    EXPECT_EQ(Column("select count(*) from tb_Name"), QStringList{"5"});
    EXPECT_EQ(Column("select count(*) from tb_SignIn"), QStringList{"0"});
}

TEST_F(SignIn, ASignInGoesWithItsParticipant)
{
    ASSERT_TRUE(FStore->SignIn("李四", "", PhoneA, false).ok());
    Exec("delete from tb_Name where Title = '李四'");
    EXPECT_EQ(Column("select count(*) from tb_SignIn"), QStringList{"0"});
}

// With only the signed-in drawn, the pool is exactly they (without a prize). A sign-in from the server's
// connection joins the kept pool without reading it again; one told while names roll joins after the
// stop, the rolling draw keeping its pool; any other write besides makes the pool read as a whole.
TEST_F(SignIn, TheDrawTakesOnlyTheSignedIn)
{
    ASSERT_TRUE(InsertPrize("一等奖", 10, 10, "", "", 1));
    ASSERT_TRUE(FStore->SignIn("李四", "", PhoneA, false).ok());
    ASSERT_TRUE(FStore->SignIn("Tom", "", PhoneB, false).ok());
    Exec("update tb_Name set PrizeID = 999 where Title = 'Tom'");
    TDrawSession session;
    session.SetSignedInOnly(true);
    ASSERT_TRUE(session.PrepareNextPrize());
    session.LoadCandidatePool();
    EXPECT_EQ(session.NameListAll(), QStringList{"李四"});
    EXPECT_FALSE(session.PoolIsStale());

    const TSignInAnswer wang = FStore->SignIn("王五", "", "", false);
    ASSERT_TRUE(wang.ok());
    session.NoteSignIn(wang.nameId);
    EXPECT_FALSE(session.PoolIsStale());                                           // taken in, nothing read
    EXPECT_EQ(session.NameListAll(), (QStringList{"李四", "王五（销售部）2001"})); // by id
    session.NoteSignIn(wang.nameId);                                               // told twice: once in it
    EXPECT_EQ(session.NameListAll().size(), 2);

    session.BeginDraw();
    session.LoadCandidatePool();
    ASSERT_TRUE(session.Tick());
    const QStringList winners = session.NameListPreview();
    const TSignInAnswer zhang = FStore->SignIn("张三", "1001", "", false);
    ASSERT_TRUE(zhang.ok());
    session.NoteSignIn(zhang.nameId);
    EXPECT_EQ(session.NameListAll().size(), 2); // the rolling draw's pool as committed
    session.SetStatus(TDrawSession::GamePause);
    ASSERT_TRUE(session.RecordStop());
    EXPECT_FALSE(session.PoolIsStale());
    QStringList expected{"张三 1001", "李四", "王五（销售部）2001"};
    for (const QString &w : winners)
        expected.removeOne(w);
    QStringList pool = session.NameListAll();
    pool.sort();
    expected.sort();
    EXPECT_EQ(pool, expected);

    Exec("update tb_Name set PrizeID = null where Title = 'Tom'"); // a write of this program's own
    const TSignInAnswer again = FStore->SignIn("张三", "1002", "", false);
    ASSERT_TRUE(again.ok());
    session.NoteSignIn(again.nameId);
    EXPECT_TRUE(session.PoolIsStale());
    session.LoadCandidatePool();
    EXPECT_EQ(session.NameListAll().size(), expected.size() + 2); // Tom and 张三 1002 besides

    // A sign-in committed whose word has not arrived yet: Space takes the kept pool instead of reading every
    // participant, and the word, when it comes, brings the newcomer into the next draw.
    const TSignInAnswer late = FStore->SignIn("赵六", "", "", true);
    ASSERT_TRUE(late.ok());
    session.BeginDraw();
    session.LoadCandidatePool();
    EXPECT_FALSE(session.NameListAll().contains("赵六"));
    ASSERT_TRUE(session.Tick());
    session.NoteSignIn(late.nameId);
    session.SetStatus(TDrawSession::GamePause);
    ASSERT_TRUE(session.RecordStop());
    EXPECT_TRUE(session.NameListAll().contains("赵六"));
    EXPECT_FALSE(session.PoolIsStale());

    // Turned off, the pool is everyone without a prize again.
    session.SetSignedInOnly(false);
    EXPECT_TRUE(session.PoolIsStale());
    session.LoadCandidatePool();
    EXPECT_EQ(session.NameListAll().size(),
              Column("select count(*) from tb_Name where ifnull(PrizeID, '') = ''").value(0).toLongLong());
}

TEST(SignInText, CleaningAndTokens)
{
    EXPECT_EQ(CleanSignInText(QStringLiteral("  张  三 ")), QStringLiteral("张 三"));
    EXPECT_EQ(CleanSignInText(QString(50, QLatin1Char('a'))).size(), 50);
    EXPECT_TRUE(CleanSignInText(QString(51, QLatin1Char('a'))).isEmpty());
    EXPECT_TRUE(IsDeviceToken(NewDeviceToken()));
    EXPECT_NE(NewDeviceToken(), NewDeviceToken());
    EXPECT_FALSE(IsDeviceToken(QStringLiteral("../../Data/Data.dll")));
}

} // namespace
