/*
 * Runs the paste-and-import window. Edits to the text box are tracked as a pending changed range;
 * each text change converts stray line breaks in that range to the box's own breaks and recounts
 * the rows. A paste import and a file import both end in ImportPeopleOf. It holds the input, runs
 * ImportPeople while refreshing the counters, reports lost or unstorable lines, and emits
 * namesStored. A file is first read through TfrmSheetRead, then either taken as plain lines or
 * passed through TfrmColumnPick. FImporting blocks both paths from starting again while one runs,
 * because the reading and the import both let events run.
 */
#include "gui/people/NameImportFrm.h"

#include "core/people/SheetReader.h"
#include "gui/people/ColumnPickFrm.h"
#include "gui/people/SheetReadFrm.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/FormHelper.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

const QString Instructions =
    QStringLiteral("注意: \r\n"
                   "1. 把 txt 或 Excel等等 里面的名单内容复制粘贴到左下侧的输入框中；\r\n"
                   "2. 一个参选人占一行，抽奖时是随机抽取的，非顺序滚动，可以不打乱名单；\r\n"
                   "3. 同名同姓的参选人请务必加以区分，如：李四（财务部） 、李四（人事部）；\r\n"
                   "4.为了抽奖滚动时整齐好看，保存名单前建议进行名单等长处理。\r\n"
                   "\r\n"
                   "\r\n");

const QString SampleNames = QStringLiteral("王小明\n李晓红\n张   三\n李   四");

// Builds a counter label through MakeLabel, gives it a Tahoma font at fontPx pixels, sizes it to
// the design width and one line of that font's height, and colours it red.
QLabel *MakeRedLabel(QWidget *parent, const char *name, const QString &text, int x, int y, int fontPx, int width)
{
    QLabel *label = MakeLabel(parent, name, text, x, y);
    label->setFont(PixelFont(QStringLiteral("Tahoma"), fontPx));
    label->resize(D(width), QFontMetrics(label->font()).height());
    SetRed(label);
    return label;
}

} // namespace

TfrmNameImport::TfrmNameImport(QWidget *parent)
    : TChildWindow(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                               Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmNameImport"));
    setWindowTitle(QStringLiteral("导入名单"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 15));
    setModal(false);
    CreateControls();
    resize(D(982), D(586));

    // Widens the pending range to cover every edit since BreakLinesAsTheImportDoes last looked.
    // Only added characters extend the end. Example: an edit at 10 adding 5 gives 10..15; a later
    // edit at 3 adding 2 leaves 3..15.
    connect(mmName->document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        FChangedFrom = FChangedFrom < 0 ? from : std::min(FChangedFrom, from);
        FChangedTo = std::max(FChangedTo, from + added);
    });
    // Each handler runs inside RunGuarded.
    connect(mmName, &QPlainTextEdit::textChanged, this, [this] { RunGuarded([this] { mmNameChange(); }); });
    connect(btnImport, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnImportClick(); }); });
    connect(btnClean, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCleanClick(); }); });
    connect(btnFileImport, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnFileImportClick(); }); });
}

void TfrmNameImport::CreateControls()
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(D(8), D(8), D(8), D(8));
    layout->setSpacing(D(8));

    grp1 = Named(new QGroupBox(QStringLiteral("第一步：编辑名单"), this), "grp1");
    auto *left = new QVBoxLayout(grp1);
    left->setSpacing(0);

    pnl1 = Named(new QWidget(grp1), "pnl1");
    pnl1->setFixedHeight(D(153));
    lbl1 = Named(new QLabel(Instructions, pnl1), "lbl1");
    lbl1->setFont(PixelFont(QStringLiteral("Tahoma"), 17));
    lbl1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl1->setGeometry(0, 0, D(720), D(121));
    SetRed(lbl1);
    lbl5 = MakeLabel(pnl1, "lbl5", QStringLiteral("当前总行数:"), 5, 129);
    lblRowCount = MakeRedLabel(pnl1, "lblRowCount", QStringLiteral("4"), 95, 123, 23, 150);
    left->addWidget(pnl1);

    mmName = Named(new QPlainTextEdit(grp1), "mmName");
    mmName->setFont(PixelFont(QStringLiteral("Tahoma"), 23, true));
    mmName->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mmName->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmName->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mmName->setPlainText(SampleNames);
    mmName->setToolTip(QStringLiteral("一行一个名单；也可以从 Excel 复制“姓名、分组、工号”三列，每行三项以 Tab 分隔"));
    left->addWidget(mmName, 1);
    layout->addWidget(grp1, 1);

    grp2 = Named(new QGroupBox(QStringLiteral("第二步：导入名单"), this), "grp2");
    grp2->setFixedWidth(D(238));
    lbl2 = MakeLabel(grp2, "lbl2", QStringLiteral("成功导入记录:"), 26, 49);
    lbl3 = MakeLabel(grp2, "lbl3", QStringLiteral("排除重复记录:"), 26, 99);
    lbl4 = MakeLabel(grp2, "lbl4", QStringLiteral("排除空行记录:"), 26, 148);
    lblSaveCount = MakeRedLabel(grp2, "lblSaveCount", QStringLiteral("0"), 138, 45, 22, 92);
    lblRepeatCount = MakeRedLabel(grp2, "lblRepeatCount", QStringLiteral("0"), 138, 95, 22, 92);
    lblEmptyCount = MakeRedLabel(grp2, "lblEmptyCount", QStringLiteral("0"), 138, 144, 22, 92);
    btnImport = MakeButton(grp2, "btnImport", QStringLiteral("导入左侧名单"), 26, 216, 169, 42);
    btnImport->setDefault(true);
    btnImport->setAutoDefault(false);
    btnClean = MakeButton(grp2, "btnClean", QStringLiteral("清空左侧名单"), 26, 274, 169, 42);
    btnClean->setAutoDefault(false);
    btnFileImport = MakeButton(grp2, "btnFileImport", QStringLiteral("从文件导入…"), 26, 332, 169, 42);
    btnFileImport->setAutoDefault(false);
    btnFileImport->setToolTip(QStringLiteral("导入 Excel 工作簿（.xlsx）、CSV 或文本文件中的名单"));
    layout->addWidget(grp2);

    setTabOrder(mmName, btnImport);
    setTabOrder(btnImport, btnClean);
    setTabOrder(btnClean, btnFileImport);
}

void TfrmNameImport::BreakLinesAsTheImportDoes()
{
    if (FChangedFrom < 0)
        return;
    QTextDocument *doc = mmName->document();
    // characterCount includes the document's closing separator. For example, "ab" has a count of
    // 3, so last is 2. The stored range can lie past this if text was removed after it was
    // recorded, which is why both ends are clamped.
    const int last = doc->characterCount() - 1; // the position after the last character
    const int from = std::min(FChangedFrom, last), to = std::clamp(FChangedTo, from, last);
    // Reset before editing, because the replacements below report their own changes through the
    // contentsChange handler.
    FChangedFrom = FChangedTo = -1;
    QTextCursor cursor(doc);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    // One position a character; the box's own breaks read as U+2029 here and stay as they are.
    const QString changed = cursor.selectedText();
    // Positions are collected first and replaced afterwards. Each replacement swaps one character
    // for one break, so the later positions stay valid.
    std::vector<int> breaks;
    for (int i = 0; i < changed.size(); ++i) {
        if (IsLineBreak(changed[i]) && changed[i] != QChar::ParagraphSeparator)
            breaks.push_back(from + i);
    }
    if (breaks.empty())
        return;
    cursor.joinPreviousEditBlock(); // undone together with the paste that brought them
    for (const int at : breaks) {
        cursor.setPosition(at);
        cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
        // A "\n" inserted through a cursor starts a new block, so it reads back as U+2029 and is
        // skipped on the next look.
        cursor.insertText(QStringLiteral("\n"));
    }
    cursor.endEditBlock();
}

void TfrmNameImport::mmNameChange()
{
    // Breaks are converted before counting, so the count from the blocks matches the lines the
    // import will split.
    BreakLinesAsTheImportDoes();
    const QTextDocument *doc = mmName->document();
    // A last block of length 1 or less holds only its separator and no text. For example, "a\nb\n"
    // has three blocks, and the last one is empty.
    lblRowCount->setText(QString::number(LineCountOfBlocks(doc->blockCount(), doc->lastBlock().length() <= 1)));
}

void TfrmNameImport::btnCleanClick()
{
    mmName->clear();
    // The row label is set here directly rather than being left to the change handler.
    lblRowCount->setText(QStringLiteral("0"));
}

void TfrmNameImport::ShowCounts()
{
    lblSaveCount->setText(QString::number(FCounts.Saved));
    lblRepeatCount->setText(QString::number(FCounts.Repeated));
    lblEmptyCount->setText(QString::number(FCounts.Empty));
}

void TfrmNameImport::SetInputHeld(bool held)
{
    mmName->setReadOnly(held);
    btnImport->setEnabled(!held);
    btnClean->setEnabled(!held);
    btnFileImport->setEnabled(!held);
}

// Splits the box's raw text into lines, turns them into people through PastedPeople, and hands
// them to the shared import.
void TfrmNameImport::btnImportClick()
{
    // The box is read-only while the import runs, so reading all lines now is the same as reading
    // each line when the import reaches it. The raw text keeps non-breaking spaces as they are.
    if (!FImporting)
        ImportPeopleOf(PastedPeople(SplitLines(mmName->document()->toRawText())));
}

void TfrmNameImport::ImportPeopleOf(const QList<TImportPerson> &people)
{
    // The loop lets messages run, so a second press (or Enter) could arrive inside it: that press is
    // dropped rather than starting an import of the same text within this one.
    if (FImporting)
        return;
    FImporting = true;
    // Counters are zeroed and shown before anything runs, so the labels start each run at zero.
    FCounts = {};
    ShowCounts();
    SetInputHeld(true);
    // The guard runs on every exit, normal or by exception, and gives the box and buttons back.
    const auto finish = qScopeGuard([this] {
        // Also on an error: the counters show the progress up to the failing line.
        ShowCounts();
        SetInputHeld(false);
        FImporting = false;
    });

    // ImportPeople fills FCounts; the callback built by LiveEvery refreshes the labels while it
    // runs.
    ImportPeople(people, FCounts, LiveEvery(5, [this] { ShowCounts(); }));
    ShowCounts();
    // Each message appears only when its text builder returns something, so both can appear one
    // after the other.
    if (const QString lost = ImportLostText(FCounts.Lost); !lost.isEmpty())
        ShowError(lost);
    if (const QString unstorable = UnstorableLinesText(FCounts.Unstorable); !unstorable.isEmpty())
        ShowError(unstorable);

    // Emitted after every run that gets this far, even one that stored nothing, so the list
    // reloads. An exception from the import skips this.
    Q_EMIT namesStored();
}

void TfrmNameImport::btnFileImportClick()
{
    if (FImporting)
        return;
    // An empty path means the file dialog was cancelled.
    const QString path =
        AskOpenFileName(QStringLiteral("从文件导入名单"),
                        QStringLiteral("名单文件 (*.xlsx *.csv *.txt);;Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv);;"
                                       "文本文件 (*.txt);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    const QString fileName = QFileInfo(path).fileName();
    // The reading runs away from the window's thread; meanwhile nothing here starts another.
    std::optional<TSheetRead> read;
    // Held while the file is read. The inner scope's guard releases the hold before the picker or
    // the import runs; ImportPeopleOf would otherwise see FImporting still set and return without
    // importing.
    SetInputHeld(true);
    FImporting = true;
    {
        const auto release = qScopeGuard([this] {
            SetInputHeld(false);
            FImporting = false;
        });
        try {
            // A file that cannot be read shows ESheetError's text and imports nothing. Other
            // exceptions pass on to the caller.
            read = TfrmSheetRead::Read(this, path);
        } catch (const ESheetError &e) {
            ShowError(QString::fromUtf8(e.what()));
            return;
        }
    }
    if (!read)
        return; // cancelled
    const TSheetRows &rows = read->rows;
    // A file with no columns at all is reported by its file name.
    if (SheetColumnCount(rows) == 0) {
        ShowError(QStringLiteral("文件“%1”中没有名单。").arg(fileName));
        return;
    }

    // One column without a title row, read without a doubt and nothing left aside: the lines as they
    // are, like a paste of that column. Anything else is shown first.
    QList<TImportPerson> people;
    // For example, a .txt file with one name per line, a certain encoding and no hidden rows is
    // imported directly. A two-column sheet, a header row or a workbook with several sheets goes
    // to the picker.
    const bool plain = SheetColumnCount(rows) == 1 && !LooksLikeHeader(rows[GuessFirstRow(rows)]) &&
                       read->encodingCertain && read->hiddenRows == 0 && read->sheets.size() <= 1;
    if (plain) {
        // Each row's first column becomes one person, with only the line filled in.
        for (const QString &line : JoinColumns(rows, {0}, false))
            people << TImportPerson{line, {}, {}, false};
    } else {
        // The picker is modal; anything other than acceptance ends without importing.
        TfrmColumnPick pick(*read, path, this);
        if (pick.exec() != QDialog::Accepted)
            return;
        people = pick.People();
    }
    ImportPeopleOf(people);
}
