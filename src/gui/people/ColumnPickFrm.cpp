#include "gui/people/ColumnPickFrm.h"

#include "core/people/NameLogic.h"
#include "gui/widgets/FormHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// "A", "B", ... "Z", "AA": the letters a spreadsheet shows over the column.
QString ColumnLetters(int column)
{
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QString CellOf(const TSheetRows &rows, int row, int column)
{
    return row < rows.size() && column < rows[row].size() ? rows[row][column] : QString();
}

} // namespace

TfrmColumnPick::TfrmColumnPick(const TSheetRows &rows, const QString &fileName, QWidget *parent)
    : QDialog(parent), FRows(rows), FColumnCount(std::max(1, SheetColumnCount(rows)))
{
    setObjectName(QStringLiteral("frmColumnPick"));
    setWindowTitle(QStringLiteral("选择导入的列"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 15));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    lblInfo = Named(new QLabel(QStringLiteral("文件“%1”共 %2 行、%3 列。前 %4 行如下：")
                                   .arg(fileName)
                                   .arg(rows.size())
                                   .arg(FColumnCount)
                                   .arg(std::min<qsizetype>(PreviewRows, rows.size())),
                               this),
                    "lblInfo");
    lblInfo->setWordWrap(true);
    layout->addWidget(lblInfo);

    const int shownRows = static_cast<int>(std::min<qsizetype>(PreviewRows, rows.size()));
    tblPreview = Named(new QTableWidget(shownRows, FColumnCount, this), "tblPreview");
    tblPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblPreview->setSelectionMode(QAbstractItemView::NoSelection);
    QStringList letters;
    for (int c = 0; c < FColumnCount; ++c)
        letters << ColumnLetters(c);
    tblPreview->setHorizontalHeaderLabels(letters);
    for (int r = 0; r < shownRows; ++r)
        for (int c = 0; c < FColumnCount; ++c)
            tblPreview->setItem(r, c, new QTableWidgetItem(CellOf(rows, r, c)));
    tblPreview->resizeColumnsToContents();
    tblPreview->setMinimumHeight(D(240));
    layout->addWidget(tblPreview, 1);

    const bool header = !rows.isEmpty() && LooksLikeHeader(rows.front());
    auto columnCaption = [&](int c) {
        const QString first = CellOf(rows, 0, c).simplified().left(20);
        return first.isEmpty() ? QStringLiteral("%1 列").arg(ColumnLetters(c))
                               : QStringLiteral("%1 列：%2").arg(ColumnLetters(c), first);
    };

    auto *nameRow = new QHBoxLayout;
    lblName = Named(new QLabel(QStringLiteral("抽奖显示内容取自："), this), "lblName");
    cbbNameColumn = Named(new QComboBox(this), "cbbNameColumn");
    for (int c = 0; c < FColumnCount; ++c)
        cbbNameColumn->addItem(columnCaption(c), c);
    cbbNameColumn->setCurrentIndex(std::min(GuessNameColumn(rows, header), FColumnCount - 1));
    nameRow->addWidget(lblName);
    nameRow->addWidget(cbbNameColumn, 1);
    layout->addLayout(nameRow);

    lblExtra =
        Named(new QLabel(QStringLiteral("在括号中附加（可选，用于区分同名，如 张伟（研发部））："), this), "lblExtra");
    layout->addWidget(lblExtra);
    lstExtraColumns = Named(new QListWidget(this), "lstExtraColumns");
    for (int c = 0; c < FColumnCount; ++c) {
        auto *item = new QListWidgetItem(columnCaption(c), lstExtraColumns);
        item->setData(Qt::UserRole, c);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    lstExtraColumns->setMaximumHeight(D(120));
    layout->addWidget(lstExtraColumns);

    chkSkipHeader = Named(new QCheckBox(QStringLiteral("第一行是标题，不导入"), this), "chkSkipHeader");
    chkSkipHeader->setChecked(header);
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

    connect(cbbNameColumn, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(lstExtraColumns, &QListWidget::itemChanged, this, [this] { Refresh(); });
    connect(chkSkipHeader, &QCheckBox::toggled, this, [this] { Refresh(); });
    resize(D(720), D(600));
    Refresh();
}

QList<int> TfrmColumnPick::Columns() const
{
    const int name = cbbNameColumn->currentData().toInt();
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

QStringList TfrmColumnPick::Lines() const
{
    return JoinColumns(FRows, Columns(), SkipFirstRow());
}

void TfrmColumnPick::Refresh()
{
    // The name column is no extra one.
    const int name = cbbNameColumn->currentData().toInt();
    const QSignalBlocker block(lstExtraColumns);
    for (int i = 0; i < lstExtraColumns->count(); ++i) {
        QListWidgetItem *item = lstExtraColumns->item(i);
        const bool isName = item->data(Qt::UserRole).toInt() == name;
        item->setFlags(isName ? Qt::NoItemFlags : Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        if (isName)
            item->setCheckState(Qt::Unchecked);
    }
    // The first line the import would store, as an example.
    const TSheetRows firstRows = FRows.mid(0, SkipFirstRow() ? 2 : 1);
    const QStringList sample = JoinColumns(firstRows, Columns(), SkipFirstRow());
    lblSample->setText(QStringLiteral("第一个导入的名单：") +
                       (sample.isEmpty() ? QString() : TrimName(sample.front())));
}
