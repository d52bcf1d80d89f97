#pragma once
// Prize and participant record operations on Data/Data.dll. The statements are built exactly as the
// callers expect them; each write returns ExecuteSQL's result (false after its error text was shown).
//
// Quoting: Title, PrizeTitle and PicName of the prize operations and the title of InsertName and
// UpdateName arrive as quoted literals (QuotedStr); ids and counts arrive as bare decimal integers.
// NameExists takes its text plain and quotes it itself.

#include <QString>

#include <vector>

bool InsertPrize(const QString &title, const QString &allNum, const QString &perNum, const QString &prizeTitle,
                 const QString &picName, const QString &sort);
bool UpdatePrize(const QString &id, const QString &title, const QString &allNum, const QString &perNum,
                 const QString &prizeTitle, const QString &picName);
bool DeletePrize(const QString &id);
bool ClearPrizeWinners(const QString &id);
bool DeleteAllPrizes();

bool NameExists(const QString &title);
bool InsertName(const QString &quotedTitle);
bool UpdateName(const QString &id, const QString &quotedTitle);
bool DeleteName(const QString &id);
bool DeleteAllNames();
bool ClearAllWinners();

// One prize of vb_Prize_HadNum; the counts as the database holds them, so a list shows them unchanged.
struct TPrizeRow {
    qint64 id = 0;
    QString title;
    QString allNum;
    QString perNum;
    QString hadNum;
    QString prizeTitle;
    QString picName;
    QString sort;
};

// Every prize of vb_Prize_HadNum in drawing-list order. Raises like QueryTable.
std::vector<TPrizeRow> QueryPrizeList();
