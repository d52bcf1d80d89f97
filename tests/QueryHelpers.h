#pragma once
// Reading the database back in tests: the first column of every row as texts, and a single number.

#include "core/data/SqliteHelper.h"

#include <QStringList>

inline QStringList QueryColumn(const QString &sql)
{
    QStringList values;
    for (auto table = QueryTable(sql); !table->Eof(); table->Next())
        values << table->FieldAsString(0);
    return values;
}

inline int QueryCount(const QString &sql)
{
    return static_cast<int>(QueryTable(sql)->FieldAsInteger(0));
}

// The participants' texts in the order they were stored, and how many there are.
inline QStringList StoredTitles()
{
    return QueryColumn("select Title from tb_Name order by id");
}

inline int StoredCount()
{
    return QueryCount("select count(*) from tb_Name");
}
