// The documented construction of the verifiable draws, byte for byte: the values below were computed by
// docs/verify.py (Python's hashlib), so the program and the script agree on every step.

#include "TestSupport.h"

#include "core/draw/DrawProof.h"

using namespace DrawProof;

namespace {

const char *const Seed7 = "e8dd943d366caae7beb706c6ae668eff0a257fc56edc27d7b2fa1c31bdf2eec1";

} // namespace

TEST(DrawProof, KnownAnswersOfTheDocumentedConstruction)
{
    const QByteArray seed = FixedSeed(7, 0);
    EXPECT_EQ(Hex(seed), Seed7);

    struct Case {
        qint64 tick;
        int poolSize, count;
        std::vector<int> picks;
    };
    const Case cases[] = {
        {1, 10, 3, {0, 5, 4}},
        {2, 10, 10, {9, 8, 2, 5, 7, 4, 6, 3, 1, 0}}, // the whole pool: every position once
        {1, 1, 3, {0}},                              // never more than the pool holds
        {5, 3, 2, {2, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PickIndices(seed, c.tick, c.poolSize, c.count), c.picks) << c.tick << "/" << c.poolSize;

    // The pool's canonical bytes: by id, whatever order it was read in; names in UTF-8 with their length.
    TPool pool{{300, 2, 1}, {"", "O'Neil", QString::fromUtf8("甲")}};
    SortById(pool);
    EXPECT_EQ(pool.ids, (std::vector<qint64>{1, 2, 300}));
    EXPECT_EQ(pool.names, (QStringList{QString::fromUtf8("甲"), "O'Neil", ""}));
    EXPECT_EQ(PoolBytes(pool).left(15), QByteArray::fromHex("0000000000000001"
                                                            "00000003"
                                                            "e794b2"));
    const QByteArray poolHash = PoolHash(pool);
    EXPECT_EQ(Hex(poolHash), "0a05b5cd375a8c243d304e4cd98b9ce5dd3e572086d45f3987872c5740c1f1f5");
    EXPECT_EQ(Hex(Commitment(seed, poolHash, 4, 12)),
              "1474e32ea2e709a2112688e6380effb00b83e98db27f7b1fd1d89d0de743269e");

    TPool back;
    ASSERT_TRUE(PoolFromBytes(PoolBytes(pool), &back));
    EXPECT_EQ(back.ids, pool.ids);
    EXPECT_EQ(back.names, pool.names);
    EXPECT_FALSE(PoolFromBytes(PoolBytes(pool).chopped(1), &back)); // a name cut short
}

TEST(DrawProof, SeedsAreFreshAndTheCodeIsShort)
{
    const QByteArray a = NewSeed(), b = NewSeed();
    EXPECT_EQ(a.size(), SeedSize);
    EXPECT_NE(a, b);
    EXPECT_NE(FixedSeed(7, 0), FixedSeed(7, 1)); // each draw of a fixed test seed has its own
    EXPECT_EQ(ShortForm(FromHex(Seed7)), QString::fromUtf8("e8dd…eec1"));
    EXPECT_EQ(CodeText(FromHex(Seed7)), QString::fromUtf8("校验码 e8dd…eec1"));
    EXPECT_EQ(CodeText(FromHex(Seed7), FixedSeed(7, 0)), QString::fromUtf8("校验码 e8dd…eec1　种子 e8dd…eec1"));
    EXPECT_TRUE(FromHex("0g").isEmpty());
    EXPECT_TRUE(FromHex("abc").isEmpty());
}
