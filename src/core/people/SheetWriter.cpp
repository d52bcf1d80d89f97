#include "core/people/SheetWriter.h"

#include "core/common/Convert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <vector>

QString SheetCellText(const QString &text)
{
    QString cell = text.left(32767);
    for (QChar &c : cell)
        if (c.unicode() < 0x20 || IsLineBreak(c) || c.unicode() == 0x7F)
            c = u' ';
    // A cut through a surrogate pair would leave half a character.
    if (!cell.isEmpty() && cell.back().isHighSurrogate())
        cell.chop(1);
    return cell;
}

double SheetColumnWidth(const QStringList &texts)
{
    int widest = 0;
    for (const QString &text : texts) {
        int width = 0;
        for (const char32_t u : text.toUcs4())
            width += u >= 0x1100 ? 2 : 1; // CJK, full-width forms and emoji fill two cells
        widest = std::max(widest, width);
    }
    return std::clamp(widest + 2, 6, 100);
}

void WriteXlsx(const QString &path, const QStringList &captions, const QList<QStringList> &rows)
{
    const QString name = QFileInfo(path).fileName();
    // The side file sits beside the target, so the rename at the end stays on one disk.
    QTemporaryFile side(QFileInfo(path).absolutePath() + QStringLiteral("/.") + name + QStringLiteral(".XXXXXX"));
    if (!side.open())
        throw ESheetWriteError(QStringLiteral("不能创建文件“%1”：%2").arg(path, side.errorString()));
    side.close();
    const QByteArray sidePath = QFile::encodeName(side.fileName());

    lxw_workbook *workbook = workbook_new(sidePath.constData());
    if (!workbook)
        throw ESheetWriteError(QStringLiteral("不能创建文件“%1”").arg(path));
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *text = workbook_add_format(workbook);
    format_set_num_format(text, "@"); // typed over later, a cell stays text
    lxw_format *header = workbook_add_format(workbook);
    format_set_num_format(header, "@");
    format_set_bold(header);

    lxw_error error = LXW_NO_ERROR;
    auto write = [&](lxw_row_t row, lxw_col_t column, const QString &value, lxw_format *format) {
        if (error != LXW_NO_ERROR)
            return;
        const QByteArray utf8 = SheetCellText(value).toUtf8();
        // An empty text would be a blank cell, which the sheet does not store; leave it out.
        error = utf8.isEmpty() ? LXW_NO_ERROR : worksheet_write_string(sheet, row, column, utf8.constData(), format);
    };
    const int columns = static_cast<int>(captions.size());
    std::vector<QStringList> columnTexts(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        write(0, static_cast<lxw_col_t>(c), captions[c], header);
        columnTexts[size_t(c)] << captions[c];
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns && c < rows[r].size(); ++c) {
            write(static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c), rows[r][c], text);
            columnTexts[size_t(c)] << rows[r][c];
        }
    }
    for (int c = 0; c < columns && error == LXW_NO_ERROR; ++c)
        error = worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                     SheetColumnWidth(columnTexts[size_t(c)]), text);
    const lxw_error closed = workbook_close(workbook); // writes the file and frees the workbook
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR)
        throw ESheetWriteError(QStringLiteral("不能写入文件“%1”：%2，原来的文件没有改变")
                                   .arg(path, QString::fromUtf8(lxw_strerror(error))));
    // The side file was made for the owner alone; the export gets the old file's permissions or the usual ones.
    QFile::setPermissions(side.fileName(), QFileInfo::exists(path)
                                               ? QFile::permissions(path)
                                               : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                     QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(sidePath.constData(), QFile::encodeName(path).constData()) != 0)
        throw ESheetWriteError(QStringLiteral("不能写入文件“%1”，原来的文件没有改变").arg(path));
    side.setAutoRemove(false); // it is the file now
}
