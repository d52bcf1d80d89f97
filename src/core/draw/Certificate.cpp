/*
 * Builds, exports, reads back and checks certificates for verifiable draws. CertificateFromRecord
 * walks the draw record, keeps each draw stop that has a seed and a commitment, and rebuilds that
 * stop's pool from the chain of stored pools. It then fills in each winner's name from that pool.
 * CertificateJson and CertificateHtml turn a certificate into the JSON file and a printable page.
 * ParseCertificate reads the JSON back, VerifyCertificate recomputes every stop against its pool,
 * and VerifyCertificateFile joins the two and returns an exit code.
 */
#include "core/draw/Certificate.h"

#include "core/data/DrawRecord.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <set>

using namespace DrawProof;

namespace {

// CertificateJson writes this under "format". ParseCertificate never reads it.
constexpr char Format[] = "luckydraw-certificate-1";

// A stop of the record with its proof, as the certificate holds it.
bool StopFromRow(const TDrawRecordRow &row, TCertStop *stop)
{
    if (row.kind != RecordKind::Draw || row.seed.isEmpty() || row.commitment.isEmpty())
        return false; // a stop recorded before the draws were verifiable, or another entry
    stop->time = row.time;
    stop->prize = row.prizeTitle;
    // The record keeps these numbers as text, and QString::toLongLong or toInt gives 0 for empty
    // or unreadable text.
    stop->prizeId = row.prizeId.toLongLong();
    stop->round = row.drawNo.toInt();
    stop->draw = row.eveningNo.toLongLong();
    stop->commitment = row.commitment;
    stop->seed = row.seed;
    stop->poolHash = row.poolHash;
    stop->tick = row.tick.toLongLong();
    // A line such as "3,7,12" gives 3, 7 and 12 in that order. SkipEmptyParts makes an empty line
    // give no winners rather than one id 0.
    for (const QString &id : row.winnerIds.split(',', Qt::SkipEmptyParts))
        stop->winnerIds.push_back(id.toLongLong());
    return true;
}

// A pool of the record, rebuilt from the pool it was kept from when stored so; `known` keeps those
// rebuilt already (an evening's stops mostly draw from the pool the stop before left).
bool LoadPool(const QString &hash, std::map<QString, TPool> &known, TPool *pool)
{
    // Example: C is stored with base B, B with base A, and A with no base. That gives chain [C, B,
    // A]. A is rebuilt from its bytes, then B is A minus B's removed ids, then C is B minus C's.
    std::vector<std::pair<QString, TStoredPool>> chain; // newest first
    QString at = hash;
    while (!known.count(at)) {
        TStoredPool stored;
        // Fails when a link of the chain was not stored. The size bound stops a loop of base
        // hashes from running forever.
        if (!StoredPool(at, &stored) || chain.size() > 100000)
            return false;
        const QString base = stored.baseHash;
        chain.emplace_back(at, std::move(stored));
        if (base.isEmpty())
            break;
        at = base;
    }
    TPool current;
    auto step = chain.rbegin();
    // The walk either reached a pool rebuilt earlier, which is then the start and is not in the
    // chain, or it ended on a stored pool without a base. That oldest entry holds the whole pool
    // as bytes.
    if (known.count(at)) {
        current = known[at];
    } else {
        if (!PoolFromBytes(step->second.bytes, &current))
            return false;
        known[step->first] = current;
        ++step;
    }
    for (; step != chain.rend(); ++step) {
        // Each newer pool is the older one without its removed ids. The remaining people keep
        // their order, and ids and names stay index-aligned.
        const std::set<qint64> removed(step->second.removed.begin(), step->second.removed.end());
        TPool rest;
        for (size_t i = 0; i < current.ids.size(); ++i) {
            if (!removed.count(current.ids[i])) {
                rest.ids.push_back(current.ids[i]);
                rest.names << current.names[qsizetype(i)];
            }
        }
        current = std::move(rest);
        // Every step is cached, so a later stop drawing from any pool along this chain needs no
        // rebuilding.
        known[step->first] = current;
    }
    *pool = std::move(current);
    return true;
}

// Example: draw 12, prize "一等奖", round 2 gives "第 12 次抽奖（一等奖 第 2 轮）".
QString Label(const TCertStop &stop)
{
    return QStringLiteral("第 %1 次抽奖（%2 第 %3 轮）").arg(stop.draw).arg(stop.prize).arg(stop.round);
}

// What differs in one stop (nothing: it agrees), in the words docs/verify.py uses.
QStringList CheckStop(const TCertStop &stop, const std::map<QString, TPool> &pools)
{
    const auto found = pools.find(stop.poolHash);
    if (found == pools.end())
        return {QStringLiteral("证书中没有这次的奖池")};
    const TPool &pool = found->second;
    QStringList differs;
    // The stored hash is lowered before comparing, so upper-case hex in a certificate still
    // agrees.
    if (Hex(PoolHash(pool)) != stop.poolHash.toLower())
        differs << QStringLiteral("奖池与奖池指纹不符");
    const QByteArray seed = FromHex(stop.seed);
    // Without a whole seed neither the commitment nor the picks can be recomputed. The differences
    // found so far are returned with this one.
    if (seed.size() != SeedSize)
        return differs << QStringLiteral("种子格式不对");
    // The commitment is recomputed from the seed, the pool hash's bytes, the prize id and the
    // evening's draw number. It must equal what was shown before the draw.
    if (Hex(Commitment(seed, FromHex(stop.poolHash), stop.prizeId, stop.draw)) != stop.commitment.toLower())
        differs << QStringLiteral("校验码与种子、奖池指纹、奖项和序号不符");
    std::vector<qint64> ids;
    QStringList names;
    // PickIndices yields, for the recorded tick, as many pool positions as winners were recorded.
    // The resulting ids and names must match the stop's lists in order.
    for (const int at : PickIndices(seed, stop.tick, int(pool.ids.size()), int(stop.winnerIds.size()))) {
        ids.push_back(pool.ids[size_t(at)]);
        names << pool.names[at];
    }
    if (ids != stop.winnerIds || names != stop.winnerNames)
        differs << QStringLiteral("中奖名单与种子在第 %1 次跳动算出的不同（应为：%2）")
                       .arg(stop.tick)
                       .arg(names.join(QStringLiteral("、")));
    return differs;
}

} // namespace

// An empty commitment takes every verifiable stop; otherwise only stops with that commitment are
// taken. Stops with the same pool hash share one pool in the certificate, and `known` caches
// rebuilt pools across stops. On failure only `why` is set, and `certificate` is left as it was.
bool CertificateFromRecord(const QString &commitment, const QString &title, TCertificate *certificate, QString *why)
{
    TCertificate cert;
    cert.title = title;
    std::map<QString, TPool> known;
    const std::vector<TDrawRecordRow> record = QueryDrawRecord();
    for (auto row = record.rbegin(); row != record.rend(); ++row) { // oldest first
        if (!commitment.isEmpty() && row->commitment != commitment)
            continue;
        TCertStop stop;
        if (!StopFromRow(*row, &stop))
            continue;
        if (!cert.pools.count(stop.poolHash)) {
            TPool pool;
            // An empty rebuilt pool is refused like a missing one, since no winner could have come
            // from it.
            if (!LoadPool(stop.poolHash, known, &pool) || pool.ids.empty()) {
                *why = QStringLiteral("%1 的奖池没有保存，无法导出证书。").arg(Label(stop));
                return false;
            }
            cert.pools.emplace(stop.poolHash, std::move(pool));
        }
        // The names as the pool holds them: the record's line of names joins them with a mark a name may hold.
        const TPool &pool = cert.pools[stop.poolHash];
        for (const qint64 id : stop.winnerIds) {
            // The binary search relies on the pool's ids being ascending. An id not in the pool
            // gets an empty name, so winnerIds and winnerNames keep the same length.
            const auto at = std::lower_bound(pool.ids.begin(), pool.ids.end(), id);
            stop.winnerNames << (at != pool.ids.end() && *at == id ? pool.names[at - pool.ids.begin()] : QString());
        }
        cert.stops.push_back(std::move(stop));
    }
    if (cert.stops.empty()) {
        *why = !commitment.isEmpty() ? QStringLiteral("这一条不是可以校验的抽奖记录（只有停止后的抽奖才有证书）。")
                                     : QStringLiteral("抽奖记录中还没有可以校验的抽奖。");
        return false;
    }
    *certificate = std::move(cert);
    return true;
}

// Winners and pool members are both written as [id, name] pairs. The pools form one object keyed
// by pool hash, which each stop's poolHash names.
QByteArray CertificateJson(const TCertificate &certificate)
{
    QJsonArray stops;
    for (const TCertStop &s : certificate.stops) {
        QJsonArray winners;
        for (size_t i = 0; i < s.winnerIds.size(); ++i)
            winners.append(QJsonArray{s.winnerIds[i], s.winnerNames.value(qsizetype(i))});
        stops.append(QJsonObject{{"time", s.time},
                                 {"prize", s.prize},
                                 {"prizeId", s.prizeId},
                                 {"round", s.round},
                                 {"draw", s.draw},
                                 {"commitment", s.commitment},
                                 {"seed", s.seed},
                                 {"poolHash", s.poolHash},
                                 {"tick", s.tick},
                                 {"winners", winners}});
    }
    QJsonObject pools;
    for (const auto &[hash, pool] : certificate.pools) {
        QJsonArray people;
        for (size_t i = 0; i < pool.ids.size(); ++i)
            people.append(QJsonArray{pool.ids[i], pool.names[qsizetype(i)]});
        pools.insert(hash, people);
    }
    return QJsonDocument(QJsonObject{{"format", QString::fromLatin1(Format)},
                                     {"title", certificate.title},
                                     {"stops", stops},
                                     {"pools", pools}})
        .toJson(QJsonDocument::Indented);
}

// Refuses only invalid JSON or a root without a "stops" array and a "pools" object. Missing fields
// inside read as 0 or empty text and surface later as differences in VerifyCertificate.
bool ParseCertificate(const QByteArray &json, TCertificate *certificate, QString *why)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    const QJsonObject root = doc.object();
    if (doc.isNull() || !root.value("stops").isArray() || !root.value("pools").isObject()) {
        *why = doc.isNull() ? error.errorString() : QStringLiteral("没有 stops 或 pools");
        return false;
    }
    TCertificate cert;
    cert.title = root.value("title").toString();
    const QJsonObject pools = root.value("pools").toObject();
    for (auto it = pools.begin(); it != pools.end(); ++it) {
        TPool pool;
        for (const QJsonValue &person : it.value().toArray()) {
            pool.ids.push_back(person.toArray().at(0).toInteger());
            pool.names << person.toArray().at(1).toString();
        }
        SortById(pool); // the certificate's order is nobody's word: the canonical order is by id
        cert.pools.emplace(it.key(), std::move(pool));
    }
    for (const QJsonValue &value : root.value("stops").toArray()) {
        const QJsonObject o = value.toObject();
        TCertStop s;
        s.time = o.value("time").toString();
        s.prize = o.value("prize").toString();
        s.prizeId = o.value("prizeId").toInteger();
        s.round = o.value("round").toInt();
        s.draw = o.value("draw").toInteger();
        s.commitment = o.value("commitment").toString();
        s.seed = o.value("seed").toString();
        s.poolHash = o.value("poolHash").toString();
        s.tick = o.value("tick").toInteger();
        for (const QJsonValue &w : o.value("winners").toArray()) {
            s.winnerIds.push_back(w.toArray().at(0).toInteger());
            s.winnerNames << w.toArray().at(1).toString();
        }
        cert.stops.push_back(std::move(s));
    }
    *certificate = std::move(cert);
    return true;
}

// Appends one line per stop, then a summary line. Returns true only when no stop differs, so a
// certificate with no stops gives true and "全部 0 次一致".
bool VerifyCertificate(const TCertificate &certificate, QStringList *lines)
{
    int bad = 0;
    for (const TCertStop &stop : certificate.stops) {
        const QStringList differs = CheckStop(stop, certificate.pools);
        lines->append(Label(stop) + QStringLiteral("：") +
                      (differs.isEmpty() ? QStringLiteral("一致")
                                         : QStringLiteral("不一致：") + differs.join(QStringLiteral("；"))));
        bad += differs.isEmpty() ? 0 : 1;
    }
    const auto count = qsizetype(certificate.stops.size());
    lines->append(bad == 0 ? QStringLiteral("全部 %1 次一致").arg(count)
                           : QStringLiteral("%1 次中有 %2 次不一致").arg(count).arg(bad));
    return bad == 0;
}

// Exit code 2 means the file could not be read or parsed, 1 means some stop disagrees, and 0 means
// every stop agrees.
int VerifyCertificateFile(const QString &path, QStringList *lines)
{
    QFile file(path);
    TCertificate cert;
    QString why;
    if (!file.open(QIODevice::ReadOnly)) {
        lines->append(QStringLiteral("无法读取证书：%1").arg(file.errorString()));
        return 2;
    }
    if (!ParseCertificate(file.readAll(), &cert, &why)) {
        lines->append(QStringLiteral("无法读取证书：%1").arg(why));
        return 2;
    }
    return VerifyCertificate(cert, lines) ? 0 : 1;
}

// Every text from the certificate is HTML-escaped before it goes into the page. A stop whose pool
// is absent shows 0 people.
QString CertificateHtml(const TCertificate &certificate)
{
    const auto e = [](const QString &text) { return text.toHtmlEscaped(); };
    QString rows;
    for (const TCertStop &s : certificate.stops) {
        QStringList winners;
        for (size_t i = 0; i < s.winnerIds.size(); ++i)
            winners << e(s.winnerNames.value(qsizetype(i))) +
                           QStringLiteral(" <small>(%1)</small>").arg(s.winnerIds[i]);
        // The four-text arg fills %4 to %7. The arguments after it then take the lowest remaining
        // markers: %8 the pool size, %9 the prize id, %10 the tick and %11 the winners.
        rows += QStringLiteral("<section><h2>第 %1 次抽奖：%2 第 %3 轮</h2><table>"
                               "<tr><th>时间</th><td>%4</td></tr>"
                               "<tr><th>校验码（抽奖前显示）</th><td><code>%5</code></td></tr>"
                               "<tr><th>种子（停止后公开）</th><td><code>%6</code></td></tr>"
                               "<tr><th>奖池指纹</th><td><code>%7</code>（%8 人）</td></tr>"
                               "<tr><th>奖项编号</th><td>%9</td></tr>"
                               "<tr><th>停止时的跳动</th><td>第 %10 次</td></tr>"
                               "<tr><th>中奖者（编号）</th><td>%11</td></tr></table></section>\n")
                    .arg(s.draw)
                    .arg(e(s.prize))
                    .arg(s.round)
                    .arg(e(s.time), e(s.commitment), e(s.seed), e(s.poolHash))
                    .arg(certificate.pools.count(s.poolHash) ? certificate.pools.at(s.poolHash).ids.size() : 0)
                    .arg(s.prizeId)
                    .arg(s.tick)
                    .arg(winners.join(QStringLiteral("、")));
    }
    // Both markers are filled in one pass, so the title fills both %1 and the rows go in at %2.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>抽奖证书 %1</title>\n"
               "<style>body{font-family:sans-serif;max-width:60em;margin:2em auto;padding:0 1em}"
               "table{border-collapse:collapse;width:100%}th,td{border:1px solid #999;padding:.3em;text-align:left;"
               "vertical-align:top}th{width:12em;background:#f3f3f3}code{word-break:break-all}"
               "section{page-break-inside:avoid;margin-bottom:1.5em}</style></head><body>\n"
               "<h1>抽奖证书 %1</h1>\n%2"
               "<h2>如何校验</h2><p>每次开始滚动名单之前，程序从系统的安全随机源取一个 256 位的秘密种子，"
               "并在屏幕上显示校验码：SHA-256(种子 ‖ 奖池指纹 ‖ 奖项编号 ‖ 当晚抽奖序号) 的前后各四位。"
               "奖池指纹是全部可抽人员（编号和姓名，按编号排序）的 SHA-256。停止后公开种子。"
               "每次跳动（每 100 毫秒一次）的名单只由种子、奖池和跳动的次序算出，"
               "因此按下空格的时刻无法瞄准某个人：种子在停止前无人知道，而跳动比人的反应更快。</p>"
               "<p>任何人都可以用同时导出的 JSON 文件复核：运行 <code>python3 verify.py 证书.json</code>"
               "（只用 Python 标准库，算法在 docs/verify.md 中逐字节写明），或 <code>luckydraw --verify "
               "证书.json</code>。"
               "每次抽奖都应显示“一致”。</p>\n</body></html>\n")
        .arg(e(certificate.title), rows);
}
