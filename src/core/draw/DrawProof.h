#pragma once
// The draw anyone can check: a secret seed per draw, the pool's fingerprint, the commitment shown before
// the names roll, and the picks of a tick as a pure function of seed, pool and tick. docs/verify.md states
// every byte of it; docs/verify.py reproduces it with nothing but Python's standard library.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace DrawProof {

constexpr int SeedSize = 32; // 256 bits

// A fresh seed from the system's secure source.
QByteArray NewSeed();
// A seed for tests and benchmarks that fix the randomness: SHA-256(fixed as 8 bytes BE || draw as 8 bytes BE).
QByteArray FixedSeed(uint64_t fixed, uint64_t draw);

// The pool as people by id, ascending (the canonical order of the picks).
struct TPool {
    std::vector<qint64> ids;
    QStringList names;
};
// Sorts a pool read in any order by id, ids and names together.
void SortById(TPool &pool);
// The canonical bytes of a sorted pool: per person the id as 8 bytes big-endian, then the name's UTF-8
// length as 4 bytes big-endian, then the name's UTF-8 bytes.
QByteArray PoolBytes(const TPool &pool);
// The pool back from its canonical bytes; false when they are not such bytes.
bool PoolFromBytes(const QByteArray &bytes, TPool *pool);
// SHA-256 of the canonical bytes.
QByteArray PoolHash(const TPool &pool);
// SHA-256(seed || pool hash || prize id as 8 bytes BE || the draw's number that evening as 8 bytes BE).
QByteArray Commitment(const QByteArray &seed, const QByteArray &poolHash, qint64 prizeId, qint64 drawNo);

// The positions in the canonical pool of tick `tick`'s `count` people (never more than the pool holds), in
// the order picked. Block i is SHA-256(seed || "tick" || tick as 8 bytes BE || i as 8 bytes BE); each block
// gives four unsigned 64-bit big-endian values; a value at or above the largest multiple of the pool's
// size below 2^64 is skipped, otherwise its remainder by the size is the position, skipped as well when
// already picked in this tick. `between` runs before each pick (the window stays live there).
std::vector<int> PickIndices(const QByteArray &seed, qint64 tick, int poolSize, int count,
                             const std::function<void()> &between = {});

// Lower-case hexadecimal, and back (empty for text that is no hexadecimal of whole bytes).
QString Hex(const QByteArray &bytes);
QByteArray FromHex(const QString &text);
// The short form shown on screen: the first and last four hexadecimal digits, "3fa2…9c1d".
QString ShortForm(const QByteArray &digest);
// "校验码 3fa2…9c1d", and after the stop "校验码 3fa2…9c1d　种子 81b0…77e2".
QString CodeText(const QByteArray &commitment, const QByteArray &seed = QByteArray());

} // namespace DrawProof
