/*
 * Reads sign-in times from tb_SignIn by participant id, treating a read error as nobody signed in,
 * and clears the table together with an entry in the record of the evening.
 */
#include "core/data/SignInRecord.h"

#include "core/data/SqliteHelper.h"

QHash<qint64, QString> SignInTimes()
{
    QHash<qint64, QString> times;
    try {
        for (auto table = QueryTable(QStringLiteral("select NameID, Time from tb_SignIn")); !table->Eof();
             table->Next())
            times.insert(table->FieldAsInteger(0), table->FieldAsString(1));
    } catch (const ESQLiteException &) {
        // No such table: nobody signed in.
    }
    return times;
}

bool ClearSignInRecorded()
{
    return AllOrNothing([] {
        // Counted before the delete, so the entry says how many were removed, as "N 人".
        const qint64 count = QueryTable(QStringLiteral("select count(*) from tb_SignIn"))->FieldAsInteger(0);
        return ExecuteSQL(QStringLiteral("delete from tb_SignIn")) &&
               AppendDrawRecord(RecordKind::ClearSignIn, QString(), -1, -1, QStringLiteral("%1 人").arg(count));
    });
}
