// The prize list loader. It lives apart from the other prize operations because it fills a grid,
// which only the library with the windows knows.

#include "data/LuckyHelper.h"

#include "data/SqliteHelper.h"
#include "ui/uVirtualTreeHelper.h"

#include <iterator>

void LoadPrizeList(TVirtualTreeAdapter &A)
{
    // The cells 1 to 8 of a prize row, by the view's column names.
    static const char *const fields[] = {"id", "Title", "AllNum", "PerNum", "HadNum", "PrizeTitle", "PicName", "Sort"};

    // Everything that can fail comes before the grid is touched, so a failure leaves the grid as it was.
    const auto table = QueryTable(SqlText({QStringLiteral(" select * "), QStringLiteral(" from vb_Prize_HadNum "),
                                           QStringLiteral(" order by sort asc ")}));
    int columns[std::size(fields)] = {};
    if (table->RowCount() > 0) {
        // Positions looked up once instead of by name for every cell of a long list.
        for (size_t i = 0; i < std::size(fields); ++i)
            columns[i] = table->FieldIndex(QString::fromLatin1(fields[i]));
    }

    A.Clear();
    A.BeginUpdate();
    A.AddRow(table->RowCount());
    for (int r = 0; !table->Eof(); ++r) {
        A.SetCell(0, r, QString::number(r + 1));
        for (size_t i = 0; i < std::size(fields); ++i)
            A.SetCell(static_cast<int>(i) + 1, r, table->FieldAsString(columns[i]));
        table->Next();
    }
    A.EndUpdate();
}
