#pragma once
// The sign-in record as the participant window sees it: who signed in and when, and clearing it. The
// phones write it from the server's own connection; these read and clear it on the kept one.

#include "core/data/DrawRecord.h"

#include <QHash>
#include <QString>

namespace RecordKind {
inline const QString ClearSignIn = QStringLiteral("清空签到");
} // namespace RecordKind

// The column's caption in the participant window and its exports.
inline const QString SignInColumnText = QStringLiteral("签到");

// The time each signed-in participant signed in, by participant id; none when the table is empty or
// cannot be read (a database of an older program on a read-only medium).
QHash<qint64, QString> SignInTimes();

// Empties the sign-in record, and the record of the evening says so with the number of people, all or
// none. ExecuteSQL's result.
bool ClearSignInRecorded();
