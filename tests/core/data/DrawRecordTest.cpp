// The record of the evening and the absent: a stop's record is written with its winners or the stop
// records nothing; voided winners lose their prize, stay out of every pool and free their places.

#include "TestSupport.h"

#include "core/data/DrawRecord.h"
#include "core/data/LuckyHelper.h"
#include "core/draw/Certificate.h"
#include "core/draw/DrawProof.h"
#include "core/draw/DrawSession.h"

#include "core/data/SqliteHelper.h"

#include <functional>

#include <sqlcipher/sqlite3.h>

namespace {

class EveningRecord : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        Provision();
        ASSERT_TRUE(InsertPrize("一等奖", 3, 2, "", "", 1));
        for (const char *name : {"甲", "乙", "丙", "丁", "戊"})
            ASSERT_TRUE(InsertName(QString::fromUtf8(name)));
        FSession.SetRandomSeed(7);
    }
    // Plans, rolls one set and stops; the names shown.
    QStringList Stop(bool expected = true)
    {
        EXPECT_TRUE(FSession.PrepareNextPrize());
        FSession.BeginDraw();
        FSession.LoadCandidatePool();
        EXPECT_TRUE(FSession.Tick());
        const QStringList shown = FSession.NameListPreview();
        FSession.SetStatus(TDrawSession::GamePause);
        EXPECT_EQ(FSession.RecordStop(&FWhy), expected);
        return shown;
    }
    std::vector<TVoidedWinner> WinnersNamed(const QStringList &names)
    {
        std::vector<TVoidedWinner> winners;
        for (const QString &name : names)
            winners.push_back({Column("select id from tb_Name where Title = '" + name + "'").value(0).toLongLong(),
                               name, QString::fromUtf8("一等奖")});
        return winners;
    }

    TDrawSession FSession;
    QString FWhy;
};

} // namespace

TEST_F(EveningRecord, EveryStopIsRecordedWithItsPoolSize)
{
    const QStringList first = Stop();
    const QStringList second = Stop();
    const std::vector<TDrawRecordRow> record = QueryDrawRecord();
    ASSERT_EQ(record.size(), size_t(2));
    // Newest first: the second draw of the prize, from the three left.
    EXPECT_EQ(
        (QStringList{record[0].kind, record[0].prizeTitle, record[0].drawNo, record[0].poolSize, record[0].names}),
        (QStringList{"抽奖", "一等奖", "2", "3", RecordNames(second)}));
    EXPECT_EQ((QStringList{record[1].drawNo, record[1].poolSize, record[1].names}),
              (QStringList{"1", "5", RecordNames(first)}));
    EXPECT_TRUE(QDateTime::fromString(record[0].time, "yyyy-MM-dd HH:mm:ss").isValid());
}

// The record is a witness, not a gate: when its line cannot be written, the winners the hall has seen are
// kept all the same, and the operator is told once, not at every stop.
TEST_F(EveningRecord, ARecordThatCannotBeWrittenKeepsTheWinnersAndIsToldOnce)
{
    sqlite3 *other = RawOpen(DbPath());
    ASSERT_EQ(RawExec(other, "create trigger no_record before insert on tb_DrawRecord "
                             "begin select raise(abort, 'record refused'); end"),
              SQLITE_OK);
    sqlite3_close(other);

    const QStringList first = Stop(true);
    EXPECT_TRUE(FWhy.contains("record refused")) << FWhy.toStdString();
    FWhy.clear();
    const QStringList second = Stop(true);
    EXPECT_EQ(FWhy, QString()); // said once
    EXPECT_EQ(Column("select count(*) from tb_Name where PrizeID = 1"), QStringList{"3"});
    EXPECT_EQ(Column("select count(*) from tb_DrawRecord"), QStringList{"0"});
    EXPECT_TRUE(FShownErrors.isEmpty()) << FShownErrors.join('\n').toStdString();
}

// The record's table is made whenever the connection opens a file: a database without it (an old file,
// or another copy put in place while the program runs) still records its stops.
TEST_F(EveningRecord, AFileWithoutTheRecordsTableGetsItWhenOpened)
{
    sqlite3 *other = RawOpen(DbPath());
    ASSERT_EQ(RawExec(other, "drop table tb_DrawRecord; drop table tb_Absent;"), SQLITE_OK);
    sqlite3_close(other);

    const QStringList shown = Stop(true);
    EXPECT_EQ(FWhy, QString());
    EXPECT_EQ(Column("select Names from tb_DrawRecord"), QStringList{RecordNames(shown)});
    EXPECT_TRUE(FShownErrors.isEmpty()) << FShownErrors.join('\n').toStdString();
}

// A clearing and its line in the record stand or fall together: with the record refused, the restart
// and the clearings of the participant window change nothing.
TEST_F(EveningRecord, AClearingThatCannotBeRecordedChangesNothing)
{
    Stop();
    sqlite3 *other = RawOpen(DbPath());
    ASSERT_EQ(RawExec(other, "create trigger no_record before insert on tb_DrawRecord "
                             "begin select raise(abort, 'record refused'); end"),
              SQLITE_OK);
    sqlite3_close(other);
    const QStringList before = Column("select id || ':' || Title || ':' || ifnull(PrizeID, '') from tb_Name");
    struct Case {
        const char *what;
        std::function<bool()> clearing;
    };
    const Case cases[] = {
        {"the restart", [this] { return FSession.ClearWinners(); }},
        {"every winner cleared", [] { return ClearWinnersRecorded(RecordKind::ClearWinners); }},
        {"every participant cleared",
         [] {
             return BothOrNeither([] { return DeleteAllNames(); },
                                  [] { return AppendDrawRecord(RecordKind::ClearNames); });
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.clearing());
        EXPECT_EQ(Column("select id || ':' || Title || ':' || ifnull(PrizeID, '') from tb_Name"), before);
    }
}

// A voided winner loses the prize, is marked absent and stays out of every later pool, whichever the
// repeat rule; the freed place is planned at once; restored, the person is a candidate again.
TEST_F(EveningRecord, AVoidedWinnerIsOutOfEveryPoolAndTheirPlaceIsDrawnAgain)
{
    const QStringList first = Stop();
    ASSERT_EQ(first.size(), 2);
    const QString voided = first[0];
    ASSERT_TRUE(VoidWinners(WinnersNamed({voided}), &FWhy)) << FWhy.toStdString();
    EXPECT_EQ(Column("select ifnull(PrizeID, '') from tb_Name where Title = '" + voided + "'"), QStringList{""});
    EXPECT_EQ(AbsentIds().size(), 1);
    EXPECT_EQ(QueryDrawRecord()[0].kind, RecordKind::Void);
    EXPECT_EQ(QueryDrawRecord()[0].names, voided);

    ASSERT_TRUE(FSession.PrepareNextPrize());
    EXPECT_EQ(FSession.StatusText(),
              QString::fromUtf8("准备抽取 一等奖，本轮抽取 2 名（第1轮 / 总2轮，已抽1名 / 共 3名）"));
    for (const bool notAllowRepeat : {true, false}) {
        SCOPED_TRACE(notAllowRepeat);
        FSession.SetNotAllowRepeat(notAllowRepeat);
        FSession.BeginDraw();
        FSession.LoadCandidatePool();
        EXPECT_FALSE(FSession.NameListAll().contains(voided));
        EXPECT_EQ(FSession.NameListAll().size(), notAllowRepeat ? 3 : 4);
        FSession.SetStatus(TDrawSession::GamePause);
    }

    ASSERT_TRUE(RestoreAbsent({WinnersNamed({voided})[0].id}, {voided}));
    EXPECT_TRUE(AbsentIds().isEmpty());
    FSession.BeginDraw();
    FSession.LoadCandidatePool();
    EXPECT_TRUE(FSession.NameListAll().contains(voided));
}

TEST_F(EveningRecord, AVoidingOfPeopleNoLongerWinnersChangesNothing)
{
    const QStringList first = Stop();
    std::vector<TVoidedWinner> winners = WinnersNamed(first);
    Exec("update tb_Name set PrizeID = null where Title = '" + first[1] + "'"); // cleared meanwhile
    EXPECT_FALSE(VoidWinners(winners, &FWhy));
    EXPECT_FALSE(FWhy.isEmpty());
    EXPECT_EQ(Column("select ifnull(PrizeID, '') from tb_Name where Title = '" + first[0] + "'"), QStringList{"1"});
    EXPECT_TRUE(AbsentIds().isEmpty());
    EXPECT_EQ(QueryDrawRecord().size(), size_t(1));
}

// Older lists keep "no prize" as the empty text: such a participant is no winner to list, void or count.
TEST_F(EveningRecord, TheEmptyTextIsNoPrizeForVoidingAndTheLists)
{
    const QStringList first = Stop();
    Exec("update tb_Name set PrizeID = '' where PrizeID is null");
    const QString nonWinner = Column("select Title from tb_Name where PrizeID = ''").value(0);
    ASSERT_FALSE(nonWinner.isEmpty());

    QStringList listed;
    for (const TNameListRow &row : QueryWinnerList())
        listed << row.title;
    listed.sort();
    QStringList winners = first;
    winners.sort();
    EXPECT_EQ(listed, winners);

    EXPECT_FALSE(VoidWinners(WinnersNamed({nonWinner}), &FWhy));
    EXPECT_TRUE(AbsentIds().isEmpty());
    EXPECT_EQ(QueryDrawRecord().size(), size_t(1));
}

// Ids are given out again after the last rows are deleted: a newcomer must not inherit the absent mark
// of the person deleted before, whether one row or the whole list went.
TEST_F(EveningRecord, AnAbsentMarkGoesWithThePersonDeleted)
{
    // A list made by another program: ids without AUTOINCREMENT, given out again.
    Exec("drop table tb_Name");
    Exec("create table tb_Name(id INTEGER PRIMARY KEY, Title TEXT, PicName TEXT DEFAULT '', PrizeID INTEGER)");
    for (const char *name : {"甲", "乙", "丙", "丁", "戊"})
        ASSERT_TRUE(InsertName(QString::fromUtf8(name)));
    CloseDatabases();
    ASSERT_EQ(ProvisionDataFolder(), QString()); // the program's start over that list
    struct Case {
        const char *what;
        const char *whose; // the id the next row gets again: the last one's, or 1 in an empty table
        std::function<bool(qint64)> remove;
    };
    const Case cases[] = {
        {"one deleted", "max", [](qint64 id) { return DeleteName(id); }},
        {"every participant cleared", "min", [](qint64) { return DeleteAllNames(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id =
            Column(QString("select %1(id) from tb_Name").arg(QString::fromLatin1(c.whose))).value(0).toLongLong();
        Exec("update tb_Name set PrizeID = 1 where id = " + QString::number(id));
        const QString name = Column("select Title from tb_Name where id = " + QString::number(id)).value(0);
        ASSERT_TRUE(VoidWinners({{id, name, QString::fromUtf8("一等奖")}}, &FWhy)) << FWhy.toStdString();
        ASSERT_TRUE(c.remove(id));
        EXPECT_TRUE(AbsentIds().isEmpty());

        ASSERT_TRUE(InsertName(QString::fromUtf8("新来的") + c.what));
        EXPECT_EQ(Column("select max(id) from tb_Name").value(0).toLongLong(), id); // the same id again
        FSession.BeginDraw();
        FSession.LoadCandidatePool();
        EXPECT_TRUE(FSession.NameListAll().contains(QString::fromUtf8("新来的") + c.what));
        FSession.SetStatus(TDrawSession::GamePause);
    }
}

// The restart and the clearing of the winners start the evening again: a person voided at the rehearsal
// is drawn again, and the record says the marks went.
TEST_F(EveningRecord, TheRestartAndTheClearingOfTheWinnersEndTheAbsentMarks)
{
    struct Case {
        QString kind;
        std::function<bool()> clearing;
    };
    const Case cases[] = {
        {RecordKind::Restart, [this] { return FSession.ClearWinners(); }},
        {RecordKind::ClearWinners, [] { return ClearWinnersRecorded(RecordKind::ClearWinners); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        const QStringList first = Stop();
        ASSERT_TRUE(VoidWinners(WinnersNamed({first[0]}), &FWhy)) << FWhy.toStdString();
        ASSERT_TRUE(c.clearing());
        EXPECT_TRUE(AbsentIds().isEmpty());
        EXPECT_EQ(QueryDrawRecord()[0].kind, c.kind);
        EXPECT_EQ(QueryDrawRecord()[0].names, QString::fromUtf8("缺席标记已清除（1 人）"));
        FSession.BeginDraw();
        FSession.LoadCandidatePool();
        EXPECT_EQ(FSession.NameListAll().size(), 5);
        EXPECT_TRUE(FSession.NameListAll().contains(first[0]));
        FSession.SetStatus(TDrawSession::GamePause);
    }
}

// Another program gives one of the people on screen a prize while the names roll: the stop records
// nobody and says why, as for a participant deleted meanwhile.
TEST_F(EveningRecord, AWinnerGivenAPrizeFromOutsideWhileNamesRollFailsTheStop)
{
    ASSERT_TRUE(InsertPrize("二等奖", 1, 1, "", "", 2));
    ASSERT_TRUE(FSession.PrepareNextPrize());
    FSession.BeginDraw();
    FSession.LoadCandidatePool();
    ASSERT_TRUE(FSession.Tick());
    const QStringList shown = FSession.NameListPreview();
    sqlite3 *other = RawOpen(DbPath());
    ASSERT_EQ(RawExec(other, ("update tb_Name set PrizeID = 2 where Title = '" + shown[1] + "'").toUtf8().constData()),
              SQLITE_OK);
    sqlite3_close(other);
    FSession.SetStatus(TDrawSession::GamePause);
    EXPECT_FALSE(FSession.RecordStop(&FWhy));
    EXPECT_TRUE(FWhy.contains(QString::fromUtf8("抽奖期间"))) << FWhy.toStdString();
    EXPECT_EQ(Column("select Title from tb_Name where PrizeID = 1"), QStringList());
    EXPECT_EQ(Column("select Title from tb_Name where PrizeID = 2"), QStringList{shown[1]});
    // No stop in the record: only the start of the draw, whose commitment was on the screen.
    const std::vector<TDrawRecordRow> record = QueryDrawRecord();
    ASSERT_EQ(record.size(), size_t(1));
    EXPECT_EQ(record[0].kind, RecordKind::DrawStarted);
    EXPECT_TRUE(record[0].names.isEmpty());
    EXPECT_TRUE(record[0].seed.isEmpty());
}

TEST(VoidQuestion, SaysHowManyOfWhichPrizeAndWho)
{
    struct Case {
        std::vector<TVoidedWinner> winners;
        const char *counts;
        const char *names;
    };
    std::vector<TVoidedWinner> many;
    for (int i = 1; i <= 12; ++i)
        many.push_back({i, QString::number(i), QString::fromUtf8("三等奖")});
    const Case cases[] = {
        {{{1, "甲", "一等奖"}}, "1 名中奖者（一等奖 1 名）", "：甲。"},
        {{{1, "甲", "一等奖"}, {2, "乙", "二等奖"}, {3, "丙", "一等奖"}},
         "3 名中奖者（一等奖 2 名、二等奖 1 名）",
         "：甲、乙、丙。"},
        {many, "12 名中奖者（三等奖 12 名）", "：1、2、3、4、5、6、7、8、9、10 等。"},
    };
    for (const Case &c : cases) {
        const QString text = VoidQuestion(c.winners);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.counts))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.names))) << text.toStdString();
    }
}

// --- The proof of each draw -----------------------------------------------------------------------------

namespace {

// The record's stops recomputed as anyone checking them would: the pool kept under its hash, the
// commitment from the seed, and the winners from the seed and the tick.
void ExpectStopRecomputes(const TDrawRecordRow &row)
{
    SCOPED_TRACE(row.names.toStdString());
    ASSERT_EQ(row.kind, RecordKind::Draw);
    const qint64 prizeId =
        QueryTable("select id from tb_Prize where Title = " + QuotedStr(row.prizeTitle))->FieldAsInteger(0);
    TCertificate certificate;
    QString why;
    ASSERT_TRUE(CertificateFromRecord(row.commitment, QString(), &certificate, &why)) << why.toStdString();
    const DrawProof::TPool pool = certificate.pools[row.poolHash];
    EXPECT_EQ(DrawProof::Hex(DrawProof::PoolHash(pool)), row.poolHash);
    EXPECT_EQ(row.poolSize.toInt(), int(pool.ids.size()));
    const QByteArray seed = DrawProof::FromHex(row.seed);
    ASSERT_EQ(seed.size(), DrawProof::SeedSize);
    EXPECT_EQ(row.prizeId.toLongLong(), prizeId);
    EXPECT_EQ(DrawProof::Hex(
                  DrawProof::Commitment(seed, DrawProof::FromHex(row.poolHash), prizeId, row.eveningNo.toLongLong())),
              row.commitment);
    const QStringList ids = row.winnerIds.split(',');
    QStringList expectedIds, expectedNames;
    for (const int at : DrawProof::PickIndices(seed, row.tick.toLongLong(), int(pool.ids.size()), int(ids.size()))) {
        expectedIds << QString::number(pool.ids[size_t(at)]);
        expectedNames << pool.names[at];
    }
    EXPECT_EQ(ids, expectedIds);
    EXPECT_EQ(row.names, RecordNames(expectedNames));
}

} // namespace

// The commitment is made when the names start to roll and is in the record before the first name is
// picked; the stop adds the seed, the tick and the winners, from which the record recomputes; each pool
// is kept once.
TEST_F(EveningRecord, EachDrawIsCommittedBeforeItsNamesAndRecomputesFromItsRecord)
{
    ASSERT_TRUE(InsertPrize("二等奖", 2, 1, "", "", 2));
    ASSERT_TRUE(FSession.PrepareNextPrize());
    FSession.BeginDraw();
    FSession.LoadCandidatePool();
    const QByteArray commitment = FSession.CommitmentValue();
    ASSERT_EQ(commitment.size(), 32);
    // At the first pick the entry is there already.
    std::vector<TDrawRecordRow> record;
    ASSERT_TRUE(FSession.Tick([&] {
        if (record.empty())
            record = QueryDrawRecord();
    }));
    ASSERT_EQ(record.size(), size_t(1));
    EXPECT_EQ(record[0].kind, RecordKind::DrawStarted);
    EXPECT_EQ(record[0].commitment, DrawProof::Hex(commitment));
    EXPECT_EQ(record[0].eveningNo, "1");
    EXPECT_TRUE(record[0].seed.isEmpty());
    EXPECT_TRUE(FSession.RevealedSeed().isEmpty()); // unseen while the names roll
    EXPECT_FALSE(FSession.PoolIsStale());           // the draw's own entry leaves the kept pool current

    for (int tick = 0; tick < 2; ++tick)
        ASSERT_TRUE(FSession.Tick());
    FSession.SetStatus(TDrawSession::GamePause);
    ASSERT_TRUE(FSession.RecordStop(&FWhy)) << FWhy.toStdString();
    EXPECT_EQ(FSession.RevealedSeed(), DrawProof::FixedSeed(7, 0));
    record = QueryDrawRecord();
    ASSERT_EQ(record.size(), size_t(1)); // the start's entry became the stop's
    EXPECT_EQ(record[0].tick, "3");
    EXPECT_EQ(record[0].seed, DrawProof::Hex(DrawProof::FixedSeed(7, 0)));
    ExpectStopRecomputes(record[0]);

    // A draw left after its names rolled keeps its entry; the next draw has a new seed, number and
    // commitment, and a pool without the winners has a hash of its own.
    ASSERT_TRUE(FSession.PrepareNextPrize());
    FSession.BeginDraw();
    FSession.LoadCandidatePool();
    ASSERT_TRUE(FSession.Tick());
    FSession.SetStatus(TDrawSession::GamePause);
    Stop();
    // Repeats allowed: two stops from one pool keep it once.
    FSession.SetNotAllowRepeat(false);
    Stop();
    Stop();
    record = QueryDrawRecord();
    ASSERT_EQ(record.size(), size_t(5));
    EXPECT_EQ(record[3].kind, RecordKind::DrawStarted);
    QSet<QString> commitments;
    for (size_t i = 0; i < record.size(); ++i) {
        EXPECT_EQ(record[i].eveningNo, QString::number(5 - i));
        commitments.insert(record[i].commitment);
    }
    EXPECT_EQ(commitments.size(), 5);
    ExpectStopRecomputes(record[2]);
    ExpectStopRecomputes(record[1]);
    ExpectStopRecomputes(record[0]);
    EXPECT_NE(record[2].poolHash, record[4].poolHash);
    EXPECT_EQ(record[1].poolHash, record[0].poolHash);
    EXPECT_EQ(record[4].poolHash, record[0].poolHash); // the same people: the same pool
    EXPECT_EQ(Column("select count(*) from tb_DrawPool"), QStringList{"2"});
    // The pool kept after a stop is stored as that stop's pool without its winners, not whole again.
    EXPECT_EQ(Column("select BaseHash from tb_DrawPool where PoolHash = '" + record[2].poolHash + "'"),
              QStringList{record[4].poolHash});
    EXPECT_EQ(Column("select Removed from tb_DrawPool where PoolHash = '" + record[2].poolHash + "'"),
              QStringList{record[4].winnerIds});
    EXPECT_EQ(Column("select length(Pool) from tb_DrawPool where PoolHash = '" + record[2].poolHash + "'"),
              QStringList{"0"});
}

// A record made before the proof columns gets them at the program's start, and its draws are recorded.
TEST_F(EveningRecord, AnOlderRecordGetsTheProofColumnsAtStart)
{
    Exec("drop table tb_DrawRecord");
    Exec("drop table tb_DrawPool");
    Exec("create table tb_DrawRecord(id INTEGER PRIMARY KEY AUTOINCREMENT, Time TEXT, Kind TEXT, PrizeTitle TEXT, "
         "DrawNo INTEGER, PoolSize INTEGER, Names TEXT)");
    Exec("insert into tb_DrawRecord(Time, Kind, Names) values('2026-01-01 20:00:00', '抽奖', '甲')");
    CloseDatabases();
    ASSERT_EQ(ProvisionDataFolder(), QString());
    Stop();
    const std::vector<TDrawRecordRow> record = QueryDrawRecord();
    ASSERT_EQ(record.size(), size_t(2));
    EXPECT_EQ(record[1].names, QString::fromUtf8("甲")); // the old entry as it was
    ExpectStopRecomputes(record[0]);
}
