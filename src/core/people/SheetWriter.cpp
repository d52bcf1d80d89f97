#include "core/people/SheetWriter.h"

#include "core/common/Convert.h"
#include "core/people/SheetReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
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

namespace {

// "_x" four hex digits "_" at `at`: the form an escaped unit takes.
bool IsEscapeForm(QStringView text, qsizetype at)
{
    if (at + 7 > text.size() || text[at] != u'_' || text[at + 1] != u'x' || text[at + 6] != u'_')
        return false;
    for (qsizetype i = at + 2; i < at + 6; ++i)
        if (!isxdigit(text[i].unicode() < 128 ? char(text[i].unicode()) : 'g'))
            return false;
    return true;
}

// What XML cannot carry (U+FFFE, U+FFFF, a surrogate without its partner) or a reader may refuse (the
// other non-characters); `units` is the character's length in UTF-16 units.
bool NeedsEscape(QStringView text, qsizetype i, qsizetype *units)
{
    const QChar c = text[i];
    *units = 1;
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *units = 2;
        const char32_t u = QChar::surrogateToUcs4(c, text[i + 1]);
        return (u & 0xFFFE) == 0xFFFE;
    }
    if (c.isSurrogate())
        return true;
    const char16_t u = c.unicode();
    return u == 0xFFFE || u == 0xFFFF || (u >= 0xFDD0 && u <= 0xFDEF);
}

QString EscapedUnit(QChar unit)
{
    return QStringLiteral("_x") + QString::number(unit.unicode(), 16).rightJustified(4, u'0').toUpper() + u'_';
}

} // namespace

QString SheetXmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        qsizetype units = 1;
        if (IsEscapeForm(text, i)) {
            out += EscapedUnit(text[i]); // a text that reads like an escape stays itself
        } else if (NeedsEscape(text, i, &units)) {
            for (qsizetype k = 0; k < units; ++k)
                out += EscapedUnit(text[i + k]);
        } else {
            out += QStringView(text).mid(i, units);
        }
        i += units;
    }
    return out;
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
        const QByteArray utf8 = SheetXmlText(SheetCellText(value)).toUtf8();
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
    // Said saved only once it opens and reads back: a workbook that no program can read is no export.
    try {
        const TSheetRows read = ReadSheetFile(side.fileName());
        if (read.size() > rows.size() + 1)
            throw ESheetError(QStringLiteral("行数不对"));
        for (qsizetype r = 0; r < read.size(); ++r) {
            const QStringList &want = r == 0 ? captions : rows[r - 1];
            for (int c = 0; c < columns; ++c) {
                const QString cell = c < read[r].size() ? read[r][c] : QString();
                if (cell != (c < want.size() ? SheetCellText(want[c]) : QString()))
                    throw ESheetError(QStringLiteral("第 %1 行的内容读回来不一样").arg(r + 1));
            }
        }
    } catch (const ESheetError &e) {
        throw ESheetWriteError(QStringLiteral("写出的工作簿不能正常打开（%1），没有保存到“%2”，原来的文件没有改变")
                                   .arg(QString::fromUtf8(e.what()), path));
    }
    // The side file was made for the owner alone; the export gets the old file's permissions or the usual ones.
    QFile::setPermissions(side.fileName(), QFileInfo::exists(path)
                                               ? QFile::permissions(path)
                                               : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                     QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(sidePath.constData(), QFile::encodeName(path).constData()) != 0)
        throw ESheetWriteError(QStringLiteral("不能写入文件“%1”，原来的文件没有改变").arg(path));
    side.setAutoRemove(false); // it is the file now
}
