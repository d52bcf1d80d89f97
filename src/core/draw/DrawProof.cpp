/*
 * Implements the checkable draw. A pool has one canonical byte form per person: the id, the UTF-8
 * length, then the UTF-8 name. ForEachPoolChunk produces that form in bounded pieces for any sink,
 * so PoolBytes and PoolHash share one encoding, and PoolFromBytes reads it back. The commitment
 * hashes the seed with the pool hash, prize id and draw number. PickIndices derives a tick's
 * positions from SHA-256 blocks of the seed. Positions and hash follow the pool's order as given,
 * which SortById puts into id order.
 */
#include "core/draw/DrawProof.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <openssl/evp.h>

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace DrawProof {

namespace {

void PutBigEndian(QByteArray &out, uint64_t value, int bytes)
{
    // Writes the most significant byte first: 8 bytes shift from 56 down to 0, and 4 bytes keep
    // only the low 32 bits.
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

// Writes one person's canonical form at `out` (room for 12 + 3 bytes a UTF-16 unit) and gives the end.
// UTF-8 by hand: one pass, no text allocated per name. A lone surrogate, which no stored name holds,
// becomes U+FFFD as QString::toUtf8 makes it.
char *PutPerson(char *out, qint64 id, const QString &name)
{
    // The id goes through uint64_t so a negative id keeps its two's-complement bytes.
    for (int shift = 56; shift >= 0; shift -= 8)
        *out++ = char((uint64_t(id) >> shift) & 0xff);
    // Reserves the 4 length bytes, which are filled once the name's UTF-8 size is known.
    char *const length = out;
    out += 4;
    const char16_t *c = reinterpret_cast<const char16_t *>(name.utf16()), *end = c + name.size();
    while (c < end) {
        uint32_t u = *c++;
        if (u >= 0xd800 && u <= 0xdfff) {
            // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000
            // + (0x3D << 10) + 0x200 = 0x1F600.
            if (u <= 0xdbff && c < end && *c >= 0xdc00 && *c <= 0xdfff)
                u = 0x10000 + ((u - 0xd800) << 10) + (*c++ - 0xdc00);
            else
                u = 0xfffd;
        }
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xc0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3f));
        } else if (u < 0x10000) {
            *out++ = char(0xe0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3f));
            *out++ = char(0x80 | (u & 0x3f));
        } else {
            *out++ = char(0xf0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3f));
            *out++ = char(0x80 | ((u >> 6) & 0x3f));
            *out++ = char(0x80 | (u & 0x3f));
        }
    }
    const auto size = uint32_t(out - length - 4);
    for (int i = 0; i < 4; ++i)
        length[i] = char((size >> (24 - 8 * i)) & 0xff);
    return out;
}

// The canonical form in pieces of at most 64 KiB (or one person, for a longer name), in order.
template <typename TSink>
void ForEachPoolChunk(const TPool &pool, TSink sink)
{
    std::vector<char> buffer(64 * 1024);
    size_t used = 0;
    for (size_t i = 0; i < pool.ids.size(); ++i) {
        const QString &name = pool.names[qsizetype(i)];
        // A UTF-16 unit becomes at most 3 bytes, and a surrogate pair takes 2 units for 4 bytes,
        // so this bounds one person.
        const size_t need = 12 + 3 * size_t(name.size());
        // Flushes before a person would overflow, so each piece holds whole persons.
        if (used + need > buffer.size()) {
            sink(buffer.data(), qsizetype(used));
            used = 0;
            // The buffer grows only for one person longer than 64 KiB, who then fills a piece
            // alone.
            if (need > buffer.size())
                buffer.resize(need);
        }
        used = size_t(PutPerson(buffer.data() + used, pool.ids[i], name) - buffer.data());
    }
    if (used > 0)
        sink(buffer.data(), qsizetype(used));
}

QByteArray Sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

QByteArray NewSeed()
{
    QByteArray seed(SeedSize, Qt::Uninitialized);
    // Fills SeedSize / 4 = 8 words of 32 bits, covering all 32 bytes.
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
    // An already ordered pool is left untouched. std::sort is not stable, so people with equal ids
    // may end in either order.
    if (std::is_sorted(pool.ids.begin(), pool.ids.end()))
        return;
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
    ForEachPoolChunk(pool, [&bytes](const char *data, qsizetype size) { bytes.append(data, size); });
    return bytes;
}

bool PoolFromBytes(const QByteArray &bytes, TPool *pool)
{
    TPool read;
    const char *at = bytes.constData(), *end = at + bytes.size();
    while (at < end) {
        // A header cut short makes the bytes invalid. The pool is written only at the end, so on
        // failure it keeps its old content.
        if (end - at < 12)
            return false;
        const auto id = qint64(GetBigEndian(at, 8));
        const auto length = qsizetype(GetBigEndian(at + 8, 4));
        at += 12;
        // The declared length must fit in what remains. Empty bytes give an empty pool and true.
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
    // In pieces that stay in the cache, without the whole form in memory. The engine's libcrypto (linked
    // for SQLCipher already) hashes at the processor's speed, about ten times Qt's own SHA-256 here:
    // a pool of 100,000 is some 2.5 MB, hashed at every reading and for every stop a certificate checks.
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    ForEachPoolChunk(pool,
                     [context](const char *data, qsizetype size) { EVP_DigestUpdate(context, data, size_t(size)); });
    QByteArray digest(32, Qt::Uninitialized);
    EVP_DigestFinal_ex(context, reinterpret_cast<unsigned char *>(digest.data()), nullptr);
    EVP_MD_CTX_free(context);
    return digest;
}

QByteArray Commitment(const QByteArray &seed, const QByteArray &poolHash, qint64 prizeId, qint64 drawNo)
{
    // Gives 80 bytes: 32 of seed, 32 of pool hash, then two 8-byte numbers.
    QByteArray bytes = seed + poolHash;
    PutBigEndian(bytes, uint64_t(prizeId), 8);
    PutBigEndian(bytes, uint64_t(drawNo), 8);
    return Sha256(bytes);
}

std::vector<int> PickIndices(const QByteArray &seed, qint64 tick, int poolSize, int count,
                             const std::function<void()> &between)
{
    std::vector<int> picked;
    // Only poolSize distinct positions exist, so the cap lets the loop end.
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
    // The 8 counter bytes after counterAt are rewritten for each new block.
    input.resize(counterAt + 8);
    QByteArray block;
    // Starting at 4 makes the first pass hash block 0.
    int used = 4; // values of the current block taken
    uint64_t i = 0;
    while (int(picked.size()) < count) {
        if (used == 4) {
            input.truncate(counterAt);
            PutBigEndian(input, i++, 8);
            block = Sha256(input);
            used = 0;
        }
        // Each 32-byte digest yields four 8-byte values, and rejected values also use up their
        // slot.
        const uint64_t value = GetBigEndian(block.constData() + 8 * used++, 8);
        if (rest != 0 && value >= 0 - rest)
            continue;
        const int at = int(value % n);
        // A repeated position uses up a value without picking, and `between` runs only for
        // accepted picks.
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
    // Odd lengths and non-hex characters give empty. QByteArray::fromHex on its own skips invalid
    // characters, so they are checked first.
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
    // A 32-byte digest is 64 hex digits, and the result keeps its first and last four around
    // U+2026.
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
