/*
 * Reads every prize and its winners from the SQLite database and turns them into the results
 * page's JSON. ReadPrizeResults lists the prizes by Sort, then id. For each prize it reads the
 * draw record to learn where each winner was picked, reads that prize's winners from tb_Name and
 * sorts them by that place. ResultsJson serializes the finished list; EachRow and Text are the
 * shared helpers for statements and text columns.
 */
#include "core/phone/PhoneResults.h"

#include "core/data/SqliteEngine.h"
#include "core/data/SqliteHelper.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace {

// Runs a statement with one bound integer (when `bound` is set) and hands each row to `row`.
void EachRow(sqlite3 *db, const char *sql, const std::function<void(sqlite3_stmt *)> &row,
             std::optional<qint64> bound = std::nullopt)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        RaiseEngineError(db, QStringLiteral("Error preparing SQL statement"), QString::fromUtf8(sql));
    if (bound)
        sqlite3_bind_int64(stmt, 1, *bound);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        row(stmt);
    // Finalized before any error is raised, so the statement is released even when a step fails.
    sqlite3_finalize(stmt);
    // rc is SQLITE_DONE only when every row was read; any other code ends the loop early and is
    // raised.
    if (rc != SQLITE_DONE)
        RaiseEngineError(db, QStringLiteral("Error executing SQL statement"), QString::fromUtf8(sql));
}

QString Text(sqlite3_stmt *stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

} // namespace

std::vector<TPrizeResult> ReadPrizeResults(sqlite3 *db)
{
    std::vector<TPrizeResult> prizes;
    // Parallel to prizes: ids[i] is the key of prizes[i], used to bind the per-prize queries
    // below.
    std::vector<qint64> ids;
    EachRow(db, "select id, Title, PrizeTitle, AllNum from tb_Prize order by Sort asc, id asc", [&](sqlite3_stmt *s) {
        ids.push_back(sqlite3_column_int64(s, 0));
        prizes.push_back({Text(s, 1), Text(s, 2), int(sqlite3_column_int64(s, 3)), {}});
    });
    for (size_t i = 0; i < prizes.size(); ++i) {
        // Where each winner of the prize was drawn: the last stop that picked them counts (a restart can
        // give the same person the same prize again).
        QHash<qint64, std::pair<qint64, int>> drawnAt;
        EachRow(
            db, "select id, WinnerIds from tb_DrawRecord where PrizeID = ?1 and WinnerIds <> '' order by id",
            [&](sqlite3_stmt *s) {
                const qint64 stop = sqlite3_column_int64(s, 0);
                const QStringList picked = Text(s, 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
                // insert overwrites, so with rows in id order the latest stop wins. Stops 3 "7,9"
                // and 5 "9" give 7 at (3,0) and 9 at (5,0).
                for (int at = 0; at < picked.size(); ++at)
                    drawnAt.insert(picked[at].toLongLong(), {stop, at});
            },
            ids[i]);
        struct TWinner {
            qint64 id;
            QString name;
        };
        std::vector<TWinner> winners;
        EachRow(
            db, "select id, Title from tb_Name where PrizeID = ?1 order by id",
            [&](sqlite3_stmt *s) {
                winners.push_back({sqlite3_column_int64(s, 0), Text(s, 1)});
            },
            ids[i]);
        // The largest stop sorts winners the record never placed after every placed one.
        const auto unplaced = std::pair<qint64, int>{std::numeric_limits<qint64>::max(), 0};
        // Stable, so unplaced winners keep the id order of the tb_Name query.
        std::stable_sort(winners.begin(), winners.end(), [&](const TWinner &a, const TWinner &b) {
            return drawnAt.value(a.id, unplaced) < drawnAt.value(b.id, unplaced);
        });
        for (const TWinner &w : winners)
            prizes[i].winners << w.name;
    }
    return prizes;
}

QByteArray ResultsJson(const QString &state, const std::vector<TPrizeResult> &prizes)
{
    QJsonArray list;
    for (const TPrizeResult &p : prizes)
        list.append(QJsonObject{{QStringLiteral("title"), p.title},
                                {QStringLiteral("prize"), p.prizeTitle},
                                {QStringLiteral("places"), p.places},
                                {QStringLiteral("winners"), QJsonArray::fromStringList(p.winners)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("state"), state}, {QStringLiteral("prizes"), list}})
        .toJson(QJsonDocument::Compact);
}
