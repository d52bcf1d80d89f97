/*
 * Dialog that turns rows read from a workbook or text file into the list of names. The user can
 * re-read another sheet or encoding, set the row the list starts at, pick the name column, add
 * extra columns in brackets, pick work-id, group and left-out columns, and skip a header row. The
 * constructor guesses the first row and header and then calls Fill. Fill rebuilds every control
 * whose captions depend on FRead and the first row, then ends in Refresh, which keeps the name
 * column out of the extras and shows a sample line. After the dialog closes, Lines, People and
 * Roles derive the result from FRead and the widgets' current state.
 */
#include "gui/people/ColumnPickFrm.h"

#include "core/people/NameLogic.h"
#include "gui/people/SheetReadFrm.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/FormHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// "A", "B", ... "Z", "AA": the letters a spreadsheet shows over the column.
QString ColumnLetters(int column)
{
    // Bijective base 26. For example, column 25 gives n = 26, so "Z"; column 27 gives n = 28, so
    // "B" then n = 1, so "A", making "AB".
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QString CellOf(const TSheetRows &rows, qsizetype row, int column)
{
    // A row outside the sheet, or a row shorter than the column, yields an empty string instead of
    // an out-of-range access.
    return row >= 0 && row < rows.size() && column < rows[row].size() ? rows[row][column] : QString();
}

// These make up the encoding box in this order. Utf8Bom is not among them, so Fill shows it as
// Utf8.
const TTextEncoding ChoosableEncodings[] = {TTextEncoding::Utf8, TTextEncoding::Gb18030, TTextEncoding::Big5,
                                            TTextEncoding::Utf16LE, TTextEncoding::Utf16BE};

} // namespace

TfrmColumnPick::TfrmColumnPick(const TSheetRead &read, const QString &path, QWidget *parent)
    : QDialog(parent), FRead(read), FPath(path)
{
    setObjectName(QStringLiteral("frmColumnPick"));
    setWindowTitle(QStringLiteral("选择导入的列"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 15));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    lblInfo = Named(new QLabel(this), "lblInfo");
    lblInfo->setWordWrap(true);
    layout->addWidget(lblInfo);

    // The sheet of a workbook, the encoding of a text file.
    auto *sourceRow = new QHBoxLayout;
    lblSheet = Named(new QLabel(QStringLiteral("工作表："), this), "lblSheet");
    cbbSheet = Named(new QComboBox(this), "cbbSheet");
    lblEncoding = Named(new QLabel(QStringLiteral("文字编码："), this), "lblEncoding");
    cbbEncoding = Named(new QComboBox(this), "cbbEncoding");
    for (const TTextEncoding encoding : ChoosableEncodings)
        cbbEncoding->addItem(EncodingName(encoding), int(encoding));
    sourceRow->addWidget(lblSheet);
    sourceRow->addWidget(cbbSheet, 1);
    sourceRow->addWidget(lblEncoding);
    sourceRow->addWidget(cbbEncoding, 1);
    layout->addLayout(sourceRow);
    lblEncodingDoubt =
        Named(new QLabel(QStringLiteral("文件的文字编码不能确定：请对照下面的预览，选择使名字显示正确的编码。"), this),
              "lblEncodingDoubt");
    lblEncodingDoubt->setWordWrap(true);
    SetRed(lblEncodingDoubt);
    layout->addWidget(lblEncodingDoubt);
    lblNotes = Named(new QLabel(this), "lblNotes");
    lblNotes->setWordWrap(true);
    SetRed(lblNotes);
    layout->addWidget(lblNotes);

    tblPreview = Named(new QTableWidget(this), "tblPreview");
    tblPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblPreview->setSelectionMode(QAbstractItemView::NoSelection);
    tblPreview->setMinimumHeight(D(240));
    layout->addWidget(tblPreview, 1);

    auto *firstRow = new QHBoxLayout;
    lblFirstRow = Named(new QLabel(QStringLiteral("名单从第"), this), "lblFirstRow");
    spnFirstRow = Named(new QSpinBox(this), "spnFirstRow");
    firstRow->addWidget(lblFirstRow);
    firstRow->addWidget(spnFirstRow);
    firstRow->addWidget(new QLabel(QStringLiteral("行开始（上面的标题行不导入）"), this));
    firstRow->addStretch(1);
    layout->addLayout(firstRow);

    auto *nameRow = new QHBoxLayout;
    lblName = Named(new QLabel(QStringLiteral("抽奖显示内容取自："), this), "lblName");
    cbbNameColumn = Named(new QComboBox(this), "cbbNameColumn");
    nameRow->addWidget(lblName);
    nameRow->addWidget(cbbNameColumn, 1);
    layout->addLayout(nameRow);

    lblExtra =
        Named(new QLabel(QStringLiteral("在括号中附加（可选，用于区分同名，如 张伟（研发部））："), this), "lblExtra");
    layout->addWidget(lblExtra);
    lstExtraColumns = Named(new QListWidget(this), "lstExtraColumns");
    lstExtraColumns->setMaximumHeight(D(120));
    layout->addWidget(lstExtraColumns);

    CreateRoleControls(layout);

    chkSkipHeader = Named(new QCheckBox(QStringLiteral("第一行是标题，不导入"), this), "chkSkipHeader");
    layout->addWidget(chkSkipHeader);

    lblSample = Named(new QLabel(this), "lblSample");
    SetRed(lblSample);
    layout->addWidget(lblSample);

    auto *buttons = new QDialogButtonBox(this);
    btnOK = Named(buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole), "btnOK");
    btnCancel = Named(buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole), "btnCancel");
    btnOK->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Only the sheet is set in the options; the other fields keep TSheetOptions' defaults.
    connect(cbbSheet, &QComboBox::activated, this, [this](int index) {
        TSheetOptions options;
        options.sheet = index;
        ReadAgain(options);
    });
    connect(cbbEncoding, &QComboBox::activated, this, [this](int index) {
        TSheetOptions options;
        options.encoding = TTextEncoding(cbbEncoding->itemData(index).toInt());
        ReadAgain(options);
    });
    // Ignored while Fill refills the controls.
    connect(spnFirstRow, &QSpinBox::valueChanged, this, [this] {
        if (FFilling)
            return;
        // The row the list starts at decides the titles: the columns' captions and the guesses follow it.
        const QSignalBlocker block(chkSkipHeader);
        // The guard is needed because the spin box's minimum is 1 even when there are no rows. The
        // checkbox is blocked so Refresh does not run on the old captions before Fill.
        chkSkipHeader->setChecked(FirstRow() < FRead.rows.size() && LooksLikeHeader(FRead.rows[FirstRow()]));
        Fill();
    });
    connect(cbbNameColumn, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            Refresh();
    });
    connect(lstExtraColumns, &QListWidget::itemChanged, this, [this] {
        if (!FFilling)
            Refresh();
    });
    // Toggling only redoes the sample. Column captions and role guesses are rebuilt only when Fill
    // runs.
    connect(chkSkipHeader, &QCheckBox::toggled, this, [this] { Refresh(); });
    resize(D(720), D(640));

    // GuessFirstRow is zero-based and the spin box is one-based: a guess of 1 shows as 2.
    const qsizetype guessed = GuessFirstRow(FRead.rows);
    {
        const QSignalBlocker block(spnFirstRow);
        // The upper bound follows the row count, held to between 1 and 1048576.
        spnFirstRow->setRange(1, static_cast<int>(std::clamp<qsizetype>(FRead.rows.size(), 1, 1048576)));
        spnFirstRow->setValue(static_cast<int>(guessed + 1));
    }
    // The header guess looks at the guessed first row, not at row 0.
    chkSkipHeader->setChecked(guessed < FRead.rows.size() && LooksLikeHeader(FRead.rows[guessed]));
    Fill();
}

void TfrmColumnPick::Fill()
{
    // While set, the signals fired by clearing and refilling the boxes and the list do not reach
    // Refresh. Refresh runs once, at the end, on the finished state.
    FFilling = true;
    const TSheetRows &rows = FRead.rows;
    const QString fileName = QFileInfo(FPath).fileName();
    // At least one column, so the name box always has an entry and FColumnCount - 1 below is never
    // negative.
    FColumnCount = std::max(1, SheetColumnCount(rows));
    const qsizetype first = FirstRow();
    // The preview also shows the first row and the three after it. For example, with first = 20
    // and PreviewRows under 24, 24 rows are shown if the file has them.
    const int shownRows =
        static_cast<int>(std::min<qsizetype>(std::max<qsizetype>(PreviewRows, first + 4), rows.size()));
    // value() gives an empty sheet name if the index lies past the list.
    const QString where = FRead.isWorkbook && FRead.sheet >= 0
                              ? QStringLiteral("文件“%1”的工作表“%2”").arg(fileName, FRead.sheets.value(FRead.sheet))
                              : QStringLiteral("文件“%1”").arg(fileName);
    lblInfo->setText(QStringLiteral("%1共 %2 行、%3 列。前 %4 行如下：")
                         .arg(where)
                         .arg(rows.size())
                         .arg(FColumnCount)
                         .arg(shownRows));

    {
        const QSignalBlocker blockSheet(cbbSheet);
        cbbSheet->clear();
        for (int i = 0; i < FRead.sheets.size(); ++i)
            cbbSheet->addItem(FRead.sheetHidden.value(i) ? FRead.sheets[i] + QStringLiteral("（隐藏）")
                                                         : FRead.sheets[i]);
        cbbSheet->setCurrentIndex(FRead.sheet);
        const QSignalBlocker blockEncoding(cbbEncoding);
        // findData returns -1 for an encoding not in the box, which leaves the box blank.
        const TTextEncoding shown = FRead.encoding == TTextEncoding::Utf8Bom ? TTextEncoding::Utf8 : FRead.encoding;
        cbbEncoding->setCurrentIndex(cbbEncoding->findData(int(shown)));
    }
    lblSheet->setVisible(FRead.isWorkbook);
    cbbSheet->setVisible(FRead.isWorkbook);
    // A single sheet leaves nothing to choose, so the box stays visible but disabled.
    cbbSheet->setEnabled(FRead.sheets.size() > 1);
    lblEncoding->setVisible(!FRead.isWorkbook);
    cbbEncoding->setVisible(!FRead.isWorkbook);
    // The doubt warning is shown only for text files whose encoding was not detected with
    // certainty.
    lblEncodingDoubt->setVisible(!FRead.isWorkbook && !FRead.encodingCertain);

    // What the table does not show: nobody is left out unseen.
    QStringList notes;
    if (FRead.hiddenRows > 0)
        notes << QStringLiteral("已跳过 %1 个隐藏行").arg(FRead.hiddenRows);
    QStringList others;
    for (int i = 0; i < FRead.sheets.size(); ++i)
        if (i != FRead.sheet)
            others << QStringLiteral("“%1”%2").arg(FRead.sheets[i],
                                                   FRead.sheetHidden.value(i) ? QStringLiteral("（隐藏）") : QString());
    if (!others.isEmpty())
        notes << QStringLiteral("工作簿中还有其他工作表：") + others.join(QStringLiteral("、"));
    lblNotes->setText(notes.join(u'\n'));
    lblNotes->setVisible(!notes.isEmpty());

    tblPreview->clear();
    tblPreview->setRowCount(shownRows);
    tblPreview->setColumnCount(FColumnCount);
    QStringList letters;
    for (int c = 0; c < FColumnCount; ++c)
        letters << ColumnLetters(c);
    tblPreview->setHorizontalHeaderLabels(letters);
    for (int r = 0; r < shownRows; ++r)
        for (int c = 0; c < FColumnCount; ++c) {
            auto *item = new QTableWidgetItem(CellOf(rows, r, c));
            // Rows above the first row are greyed out, because the import skips them.
            if (r < first)
                item->setForeground(palette().color(QPalette::Disabled, QPalette::Text)); // not imported
            tblPreview->setItem(r, c, item);
        }
    tblPreview->resizeColumnsToContents();

    const bool header = chkSkipHeader->isChecked();
    // Captions come from the row the list starts at, whitespace-simplified and cut to 20
    // characters. An empty cell gives the letter alone.
    auto columnCaption = [&](int c) {
        const QString title = CellOf(rows, first, c).simplified().left(20);
        return title.isEmpty() ? QStringLiteral("%1 列").arg(ColumnLetters(c))
                               : QStringLiteral("%1 列：%2").arg(ColumnLetters(c), title);
    };
    cbbNameColumn->clear();
    for (int c = 0; c < FColumnCount; ++c)
        cbbNameColumn->addItem(columnCaption(c), c);
    // The guess is clamped to the last column, so the box never gets an index past its entries.
    cbbNameColumn->setCurrentIndex(std::min(GuessNameColumn(rows, header, first), FColumnCount - 1));
    QStringList captions;
    for (int c = 0; c < FColumnCount; ++c)
        captions << columnCaption(c);
    // Role boxes use the same captions and are re-guessed on every Fill, so earlier role choices
    // are replaced.
    FillRoles(captions);
    lstExtraColumns->clear();
    for (int c = 0; c < FColumnCount; ++c) {
        auto *item = new QListWidgetItem(columnCaption(c), lstExtraColumns);
        item->setData(Qt::UserRole, c);
        // Every Fill starts with all extras unchecked, so picks made before a re-read or a
        // first-row change are lost.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    FFilling = false;
    Refresh();
}

void TfrmColumnPick::ReadAgain(const TSheetOptions &options)
{
    std::optional<TSheetRead> read;
    try {
        // Read either throws ESheetError, which is shown to the user, or returns no value. In both
        // cases FRead keeps the previous reading.
        read = TfrmSheetRead::Read(this, FPath, options);
    } catch (const ESheetError &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    if (read) {
        // On success, the first row and header are guessed afresh exactly as in the constructor,
        // with signals blocked so Fill runs only once.
        FRead = std::move(*read);
        const qsizetype guessed = GuessFirstRow(FRead.rows);
        {
            const QSignalBlocker block(spnFirstRow);
            spnFirstRow->setRange(1, static_cast<int>(std::clamp<qsizetype>(FRead.rows.size(), 1, 1048576)));
            spnFirstRow->setValue(static_cast<int>(guessed + 1));
        }
        const QSignalBlocker block(chkSkipHeader);
        chkSkipHeader->setChecked(guessed < FRead.rows.size() && LooksLikeHeader(FRead.rows[guessed]));
    }
    // Fill resets the sheet and encoding boxes from FRead, which undoes the user's pick when
    // nothing new was read.
    Fill(); // also puts the choice back when the reading failed or was cancelled
}

QList<int> TfrmColumnPick::Columns() const
{
    const int name = cbbNameColumn->currentData().toInt();
    // The name column comes first, then the checked extras in list order. For example, name 2 with
    // extras 0 and 2 checked gives {2, 0}.
    QList<int> columns{name};
    for (int i = 0; i < lstExtraColumns->count(); ++i) {
        const QListWidgetItem *item = lstExtraColumns->item(i);
        const int c = item->data(Qt::UserRole).toInt();
        if (c != name && item->checkState() == Qt::Checked)
            columns << c;
    }
    return columns;
}

bool TfrmColumnPick::SkipFirstRow() const
{
    return chkSkipHeader->isChecked();
}

qsizetype TfrmColumnPick::FirstRow() const
{
    // The spin box counts from 1, while rows are indexed from 0.
    return spnFirstRow->value() - 1;
}

QStringList TfrmColumnPick::Lines() const
{
    // Joins the chosen columns for every row from FirstRow on, leaving out a header row if the box
    // is checked.
    return JoinColumns(FRead.rows, Columns(), SkipFirstRow(), FirstRow());
}

void TfrmColumnPick::CreateRoleControls(QBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    lblWorkId = Named(new QLabel(QStringLiteral("工号："), this), "lblWorkId");
    cbbWorkIdColumn = Named(new QComboBox(this), "cbbWorkIdColumn");
    cbbGroupColumn = Named(new QComboBox(this), "cbbGroupColumn");
    cbbLeftOutColumn = Named(new QComboBox(this), "cbbLeftOutColumn");
    cbbLeftOutColumn->setToolTip(QStringLiteral("这一列为 1、是、yes 或 不参加 的人员不参加抽奖"));
    row->addWidget(lblWorkId);
    row->addWidget(cbbWorkIdColumn, 1);
    row->addWidget(new QLabel(QStringLiteral("分组（部门）："), this));
    row->addWidget(cbbGroupColumn, 1);
    row->addWidget(new QLabel(QStringLiteral("不参加："), this));
    row->addWidget(cbbLeftOutColumn, 1);
    layout->addLayout(row);
}

void TfrmColumnPick::FillRoles(const QStringList &captions)
{
    // The guesses depend on the current header checkbox and first row. This is why Fill calls this
    // after both are set.
    const TColumnRoles guessed = GuessColumnRoles(FRead.rows, chkSkipHeader->isChecked(), FirstRow());
    const std::pair<QComboBox *, int> boxes[] = {
        {cbbWorkIdColumn, guessed.workId}, {cbbGroupColumn, guessed.group}, {cbbLeftOutColumn, guessed.leftOut}};
    for (const auto &[box, column] : boxes) {
        box->clear();
        // Data -1 marks no column. Roles passes this value on as is.
        box->addItem(QStringLiteral("（无）"), -1);
        for (int c = 0; c < captions.size(); ++c)
            box->addItem(captions[c], c);
        // A guess with no matching entry makes findData return -1, and max turns that into index
        // 0, the none entry.
        box->setCurrentIndex(std::max(0, box->findData(column)));
    }
}

TColumnRoles TfrmColumnPick::Roles() const
{
    TColumnRoles roles;
    roles.nameColumns = Columns();
    roles.workId = cbbWorkIdColumn->currentData().toInt();
    roles.group = cbbGroupColumn->currentData().toInt();
    roles.leftOut = cbbLeftOutColumn->currentData().toInt();
    return roles;
}

QList<TImportPerson> TfrmColumnPick::People() const
{
    return PeopleFromRows(FRead.rows, Roles(), SkipFirstRow(), FirstRow());
}

void TfrmColumnPick::Refresh()
{
    // The name column is no extra one.
    const int name = cbbNameColumn->currentData().toInt();
    {
        const QSignalBlocker block(lstExtraColumns);
        for (int i = 0; i < lstExtraColumns->count(); ++i) {
            QListWidgetItem *item = lstExtraColumns->item(i);
            const bool isName = item->data(Qt::UserRole).toInt() == name;
            // The name column's item is disabled and unchecked. The list's signals are blocked so
            // this does not re-enter Refresh through itemChanged.
            item->setFlags(isName ? Qt::NoItemFlags : Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            if (isName)
                item->setCheckState(Qt::Unchecked);
        }
    }
    // The first line the import would store, as an example.
    const qsizetype first = FirstRow() + (SkipFirstRow() ? 1 : 0);
    // mid past the end gives no rows and so an empty sample. false is passed because the header
    // row was already stepped over above.
    const QStringList sample = JoinColumns(FRead.rows.mid(first, 1), Columns(), false);
    // When the sample is empty, only the caption is shown.
    lblSample->setText(QStringLiteral("第一个导入的名单：") +
                       (sample.isEmpty() ? QString() : TrimName(sample.front())));
}
