#pragma once
// The certificate of verifiable draws: the stops of the record with their commitment, seed, pool hash,
// tick and winners, and the pool of each, as a JSON file (what the checkers read) and as a page to print
// or show; and the check itself, which docs/verify.py performs the same way, line for line.

#include "core/draw/DrawProof.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

struct TCertStop {
    QString time;
    QString prize;
    qint64 prizeId = 0;
    int round = 0;      // the prize's draw
    qint64 draw = 0;    // the draw's number that evening
    QString commitment; // hexadecimal, as the rest
    QString seed;
    QString poolHash;
    qint64 tick = 0;
    std::vector<qint64> winnerIds; // in the order picked
    QStringList winnerNames;
};

struct TCertificate {
    QString title;
    std::vector<TCertStop> stops;              // in the order drawn
    std::map<QString, DrawProof::TPool> pools; // by pool hash, each by id
};

// The record's stops as a certificate: the stop with this commitment alone, or every stop of the evening
// (empty). False with `why` when there is no such stop or a pool is missing. Raises like QueryTable.
bool CertificateFromRecord(const QString &commitment, const QString &title, TCertificate *certificate, QString *why);
QByteArray CertificateJson(const TCertificate &certificate);
// A self-contained page (no file or address of its own): what was drawn and how to check it.
QString CertificateHtml(const TCertificate &certificate);
// Reads a certificate's JSON; false with `why` when it is none.
bool ParseCertificate(const QByteArray &json, TCertificate *certificate, QString *why);

// The check of each stop: a line per stop ("…：一致" or what differs) and a last line; true when every
// stop agrees.
bool VerifyCertificate(const TCertificate &certificate, QStringList *lines);
// `luckydraw --verify <file>`: the lines to print and the exit status (0 all agree, 1 some differ, 2 the
// file is no certificate).
int VerifyCertificateFile(const QString &path, QStringList *lines);
