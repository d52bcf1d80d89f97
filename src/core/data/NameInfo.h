#pragma once
// A participant's work number (工号), group (分组: a department, a table) and the mark that leaves them out
// of every draw (不参加抽奖), kept in tb_NameInfo beside tb_Name. A participant without a row there has
// none of them; a row that ends up holding nothing is removed again, so plain lists stay plain.

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

struct TNameInfo {
    QString workId;
    QString group;
    bool leftOut = false;
    bool IsEmpty() const { return workId.isEmpty() && group.isEmpty() && !leftOut; }
};

// Every participant's row of tb_NameInfo, by participant id. Empty when nobody has one, or when the table
// is missing (a database nobody could add it to): such a list simply has no work numbers.
QHash<qint64, TNameInfo> NameInfoById();

// Stores what a participant just inserted on this connection carries (nothing when it carries nothing).
bool InsertInfoOfLastName(const TNameInfo &info);
// Stores what each participant (by id) carries, in one statement: an import gathers a hundred at a time
// instead of paying a statement for each.
bool InsertInfos(const std::vector<std::pair<qint64, TNameInfo>> &people);

// Each returns ExecuteSQL's result (false after its error text was shown).
bool SetWorkID(qint64 id, const QString &workId);
bool SetGroup(qint64 id, const QString &group);
bool SetLeftOut(const std::vector<qint64> &ids, bool leftOut);

// Whether another participant than `exceptId` holds the work number. Raises like QueryTable.
bool WorkIDExists(const QString &workId, qint64 exceptId = 0);
// The work number of the participant of this name (ASCII letter case ignored, as names are compared; empty
// when they have none), or nothing when no participant has the name. Raises like QueryTable.
std::optional<QString> WorkIDOfName(const QString &title);
// Every work number stored, for an import that checks many rows. Raises like QueryTable.
QSet<QString> StoredWorkIDs();

struct TGroupCount {
    QString group;
    int count = 0; // participants in the group, winners and the left-out included
};
// The groups that participants have, by name, each with its number of participants; empty without any.
std::vector<TGroupCount> GroupCounts();

// How many participants are left out of every draw.
int LeftOutCount();
