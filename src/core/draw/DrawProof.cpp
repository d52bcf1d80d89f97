#include "core/draw/DrawProof.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace DrawProof {

namespace {

void PutBigEndian(QByteArray &out, uint64_t value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

uint64_t GetBigEndian(const char *at, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | uint8_t(at[i]);
    return value;
}

QByteArray Sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

QByteArray NewSeed()
{
    QByteArray seed(SeedSize, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(seed.data()), SeedSize / 4);
    return seed;
}

QByteArray FixedSeed(uint64_t fixed, uint64_t draw)
{
    QByteArray bytes;
    PutBigEndian(bytes, fixed, 8);
    PutBigEndian(bytes, draw, 8);
    return Sha256(bytes);
}

void SortById(TPool &pool)
{
    std::vector<size_t> order(pool.ids.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&pool](size_t a, size_t b) { return pool.ids[a] < pool.ids[b]; });
    TPool sorted;
    sorted.ids.reserve(order.size());
    sorted.names.reserve(qsizetype(order.size()));
    for (const size_t at : order) {
        sorted.ids.push_back(pool.ids[at]);
        sorted.names << std::move(pool.names[qsizetype(at)]);
    }
    pool = std::move(sorted);
}

QByteArray PoolBytes(const TPool &pool)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(pool.ids.size()) * 24);
    for (size_t i = 0; i < pool.ids.size(); ++i) {
        const QByteArray name = pool.names[qsizetype(i)].toUtf8();
        PutBigEndian(bytes, uint64_t(pool.ids[i]), 8);
        PutBigEndian(bytes, uint64_t(name.size()), 4);
        bytes.append(name);
    }
    return bytes;
}

bool PoolFromBytes(const QByteArray &bytes, TPool *pool)
{
    TPool read;
    const char *at = bytes.constData(), *end = at + bytes.size();
    while (at < end) {
        if (end - at < 12)
            return false;
        const auto id = qint64(GetBigEndian(at, 8));
        const auto length = qsizetype(GetBigEndian(at + 8, 4));
        at += 12;
        if (end - at < length)
            return false;
        read.ids.push_back(id);
        read.names << QString::fromUtf8(at, length);
        at += length;
    }
    *pool = std::move(read);
    return true;
}

QByteArray PoolHash(const TPool &pool)
{
    return Sha256(PoolBytes(pool));
}

QByteArray Commitment(const QByteArray &seed, const QByteArray &poolHash, qint64 prizeId, qint64 drawNo)
{
    QByteArray bytes = seed + poolHash;
    PutBigEndian(bytes, uint64_t(prizeId), 8);
    PutBigEndian(bytes, uint64_t(drawNo), 8);
    return Sha256(bytes);
}

std::vector<int> PickIndices(const QByteArray &seed, qint64 tick, int poolSize, int count,
                             const std::function<void()> &between)
{
    std::vector<int> picked;
    count = std::min(count, poolSize);
    if (count <= 0)
        return picked;
    picked.reserve(size_t(count));
    std::unordered_set<int> chosen;
    chosen.reserve(size_t(count));
    const auto n = uint64_t(poolSize);
    // Values from here on would favour the low positions: 2^64 − (2^64 mod n), or none when n divides 2^64.
    const uint64_t rest = (0 - n) % n;
    QByteArray input = seed + QByteArrayLiteral("tick");
    PutBigEndian(input, uint64_t(tick), 8);
    const qsizetype counterAt = input.size();
    input.resize(counterAt + 8);
    QByteArray block;
    int used = 4; // values of the current block taken
    uint64_t i = 0;
    while (int(picked.size()) < count) {
        if (used == 4) {
            input.truncate(counterAt);
            PutBigEndian(input, i++, 8);
            block = Sha256(input);
            used = 0;
        }
        const uint64_t value = GetBigEndian(block.constData() + 8 * used++, 8);
        if (rest != 0 && value >= 0 - rest)
            continue;
        const int at = int(value % n);
        if (chosen.insert(at).second) {
            if (between)
                between();
            picked.push_back(at);
        }
    }
    return picked;
}

QString Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QByteArray FromHex(const QString &text)
{
    if (text.size() % 2 != 0)
        return QByteArray();
    for (const QChar c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return QByteArray();
    }
    return QByteArray::fromHex(text.toLatin1());
}

QString ShortForm(const QByteArray &digest)
{
    const QString hex = Hex(digest);
    return hex.left(4) + QChar(0x2026) + hex.right(4);
}

QString CodeText(const QByteArray &commitment, const QByteArray &seed)
{
    QString text = QStringLiteral("校验码 ") + ShortForm(commitment);
    if (!seed.isEmpty())
        text += QStringLiteral("　种子 ") + ShortForm(seed);
    return text;
}

} // namespace DrawProof
