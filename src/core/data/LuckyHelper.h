#pragma once
// Prize and participant record operations on Data/Data.dll. The statements are built exactly as the
// callers expect them; each write returns ExecuteSQL's result (false after its error text was shown).
// Texts arrive plain and are quoted here; ids and counts are numbers.

#include <QString>

#include <optional>
#include <vector>

bool InsertPrize(const QString &title, int allNum, int perNum, const QString &prizeTitle, const QString &picName,
                 int sort);
bool UpdatePrize(qint64 id, const QString &title, int allNum, int perNum, const QString &prizeTitle,
                 const QString &picName);
bool DeletePrize(qint64 id);
bool ClearPrizeWinners(qint64 id);
bool DeleteAllPrizes();

bool NameExists(const QString &title);
bool InsertName(const QString &title);
bool UpdateName(qint64 id, const QString &title);
// A participant's absent mark goes with them (a trigger of the schema does it, for deletions by other
// programs too): ids are given out again, and a newcomer must not inherit it.
bool DeleteName(qint64 id);
bool DeleteAllNames();
// The title of the prize a participant holds (empty for a prize that is gone), or nothing when the
// participant holds none or is not there. Raises like QueryTable.
std::optional<QString> HeldPrizeTitle(qint64 id);
bool ClearAllWinners();

// The condition a winner's row meets, for a statement over tb_Name (with the table's alias and a dot, or
// nothing): a prize id, neither null nor the empty text that older lists use for "no prize".
QString WinnerCondition(const QString &alias = QString());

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

// One row of the participant window's list.
struct TNameListRow {
    qint64 id = 0;
    QString title;
    QString prizeTitle; // empty when the participant has won nothing
};

// A page of the full participant list in entry order (by id): at most `pageRows` participants, those
// after `afterId` (all from the start without one), so a long list is read in short steps. Raises like
// QueryTable.
std::vector<TNameListRow> QueryNamePage(std::optional<qint64> afterId, int pageRows);
// The winners list, grouped by the prize's id, in one query. Raises like QueryTable.
std::vector<TNameListRow> QueryWinnerList();
