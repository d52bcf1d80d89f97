#pragma once
// What the results page shows: the draw screen's status line and every prize in list order with its
// winners in the order they were drawn. Winners only: nobody who has not won is ever in it. Read on the
// server's own connection, so the draw screen never waits for a phone.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct sqlite3;

struct TPrizeResult {
    QString title;      // "三等奖"
    QString prizeTitle; // what is won, may be empty
    int places = 0;
    QStringList winners; // in drawing order
};

// Every prize in list order with its winners in drawing order: the order of the record's stops and, within
// a stop, the order picked; a winner the record does not place (its line could not be written) comes after
// those it does, by id. Raises ESQLiteException when the engine fails.
std::vector<TPrizeResult> ReadPrizeResults(sqlite3 *db);

// {"state": ..., "prizes": [{"title", "prize", "places", "winners": [...]}, ...]} as compact UTF-8 JSON.
QByteArray ResultsJson(const QString &state, const std::vector<TPrizeResult> &prizes);
