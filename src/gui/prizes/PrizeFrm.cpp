/*
 * The prize list window: a grid of every prize in drawing order, the drawing options kept in the
 * settings file, and buttons that open the prize editor, delete, reorder and clear prizes and
 * winners. The constructor builds the controls, places them from the design size, then loads the
 * columns, the options and the rows. Handlers reach the database through the shown helpers, reload
 * the grid with LoadPrizeList and, where prizes change, emit prizesChanged. The editor attached by
 * SetPrizeEditor triggers the same reload through its own signal. Messages go to lblMsg, which a
 * 3-second timer clears.
 */
#include "gui/prizes/PrizeFrm.h"

#include "core/data/DrawRecord.h"
#include "core/data/LuckyHelper.h"
#include "core/data/PrizeRule.h"
#include "core/data/SqliteHelper.h"
#include "core/settings/IniHelper.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/SettingLogic.h"
#include "gui/prizes/PrizeEditFrm.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/FormHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <iterator>

namespace {

// The window's client area as designed; the anchored controls keep their distances to its edges.
constexpr int DesignWidth = 982;
constexpr int DesignHeight = 571;

// The drawing order entries; entry 0 stands for "desc".
const QString SortDesc = QString::fromLatin1(PrizeSortDesc);
const QString SortAsc = QString::fromLatin1(PrizeSortAsc);

// ShowMsg recognises this text by comparison and then stops the auto-hide timer, so the wording
// must stay identical in both places.
const QString MsgSettingNotSaved = QStringLiteral("设置保存失败！");

// The caption is decoded as UTF-8 in InitColumns. A column with visible false is still filled, so
// the hidden id and sort cells remain readable by the handlers.
struct TColumnDef {
    const char *caption;
    int width;
    bool visible;
};

// Cell order of a prize row: row number, id, title, total, per draw, drawn, prize name, picture, sort, and
// who may win it.
const TColumnDef PrizeColumns[] = {
    {"序号", 70, true},     {"id", 30, false},       {"奖项名称", 140, true}, {"中奖名额", 80, true},
    {"每次抽取", 80, true}, {"已抽取", 80, true},    {"奖品名称", 150, true}, {"奖品图片", 150, true},
    {"排序", 45, false},    {"抽奖范围", 180, true},
};

// These indices must match the order of PrizeColumns and the cell order written by LoadPrizeList;
// moving a column means changing all three.
constexpr int CellId = 1;
constexpr int CellTitle = 2;
constexpr int CellSort = 8;

// The prize a grid row shows, in the cell order above.
TPrizeRow PrizeOfRow(const TGridData &row)
{
    // Cell 0 (the row number) and cell 9 (the rule text) are not carried over; every other cell is
    // passed on as it is shown.
    return {row.Value(CellId).toLongLong(),
            row.Value(2),
            row.Value(3),
            row.Value(4),
            row.Value(5),
            row.Value(6),
            row.Value(7),
            row.Value(CellSort)};
}

} // namespace

TFrmPrize::TFrmPrize(QWidget *parent)
    : TChildWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmPrize"));
    setWindowTitle(QStringLiteral("设置奖项"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 15));
    setModal(false);
    // Smaller than designed, the bottom row would run into the grid and the option controls.
    setMinimumSize(D(DesignWidth), D(DesignHeight));
    resize(D(DesignWidth), D(DesignHeight));
    CreateControls();
    SetTabOrder();
    PlaceControls();

    // FormCreate
    FVST = std::make_unique<TVirtualTreeAdapter>(vst, false);
    FVST->SetIsSort(false); // rows stay in drawing-list order: the move buttons act on positions
    // The prize editor is the one way to change a prize, so the grid's cells are not edited in place.
    vst->OnEditing = [](int, int) { return false; };
    vst->verticalHeader()->setDefaultSectionSize(D(23));
    vst->horizontalHeader()->setFixedHeight(D(24));
    // Double clicks arrive on the viewport, not on the grid itself, so the filter is installed
    // there and handled in eventFilter.
    vst->viewport()->installEventFilter(this);
    ConnectEvents();

    // The timer runs from construction. Each tick clears lblMsg and stops the timer, so it only
    // fires again after ShowMsg restarts it.
    tmrAutoHide = new QTimer(this);
    tmrAutoHide->setObjectName(QStringLiteral("tmrAutoHide"));
    tmrAutoHide->setInterval(3000);
    connect(tmrAutoHide, &QTimer::timeout, this, [this] { RunGuarded([this] { tmrAutoHideTimer(); }); });
    tmrAutoHide->start();

    // ConnectEvents has already run, so LoadOptions' setChecked fires toggled: a stored value that
    // differs from a box's unchecked start is written back at load. The columns must exist before
    // LoadPrizeList fills cells.
    RunGuarded([this] {
        InitColumns();
        LoadOptions();
        LoadPrizeList(*FVST);
    });
}

TFrmPrize::~TFrmPrize() = default;

// Passing a new editor, or null, first drops every connection from the former editor to this
// window, so an old editor can no longer trigger a reload.
void TFrmPrize::SetPrizeEditor(TfrmPrizeEdit *frmPrizeEdit)
{
    if (FFrmPrizeEdit)
        disconnect(FFrmPrizeEdit, nullptr, this, nullptr);
    FFrmPrizeEdit = frmPrizeEdit;
    if (FFrmPrizeEdit) {
        // After each save in the editor the grid is reloaded, and the change is forwarded to
        // whoever listens to this window.
        connect(FFrmPrizeEdit, &TfrmPrizeEdit::prizesChanged, this, [this] {
            RunGuarded([this] { LoadPrizeList(*FVST); });
            Q_EMIT prizesChanged();
        });
    }
}

// --- Building the window ----------------------------------------------------------------------------

void TFrmPrize::CreateControls()
{
    lbl2 = MakeLabel(this, "lbl2", QStringLiteral("设置抽奖顺序："), 10, 21);
    cbbPrizeSort = Named(new QComboBox(this), "cbbPrizeSort");
    cbbPrizeSort->addItem(QStringLiteral("从后面奖项开始抽奖（小奖 -> 大奖）"));
    cbbPrizeSort->addItem(QStringLiteral("从前面奖项开始抽奖（大奖 -> 小奖）"));
    // Index 0 maps to SortDesc and index 1 to SortAsc in LoadOptions and cbbPrizeSortChange, so
    // the item order must stay as added.
    cbbPrizeSort->setCurrentIndex(0);
    chkHidePrizeNameAndPic =
        Named(new QCheckBox(QStringLiteral("抽奖界面不显示奖品名称和奖品图片"), this), "chkHidePrizeNameAndPic");
    chkNotAllowRepeat =
        Named(new QCheckBox(QStringLiteral("限制每人只能中奖一次（不允许重复中奖）"), this), "chkNotAllowRepeat");
    btnCleanLucky = MakeButton(this, "btnCleanLucky", QStringLiteral("只清空全部中奖记录"), 734, 15, 235, 45, 4);
    btnCleanAll = MakeButton(this, "btnCleanAll", QStringLiteral("清空全部奖项和中奖记录"), 734, 77, 235, 45, 4);
    lbl1 = MakeLabel(this, "lbl1", QStringLiteral("已设置的奖项（请按奖品大小从上到下排序）"), 10, 118);
    vst = Named(new TGridView(this), "vst");
    vst->setFrameShape(QFrame::StyledPanel); // the grid's edge stands out against the window

    lblMsg = MakeLabel(this, "lblMsg", QString(), 10, 522);
    lblMsg->setFont(PixelFont(QStringLiteral("Tahoma"), 17));
    SetRed(lblMsg);
    btnRefresh = MakeButton(this, "btnRefresh", QStringLiteral("刷新"), 298, 516, 103, 32, 0);
    // With this as the default button, Enter in the window refreshes the list.
    btnRefresh->setDefault(true);
    btnAdd = MakeButton(this, "btnAdd", QStringLiteral("增加"), 411, 516, 103, 32, 1);
    btnEdit = MakeButton(this, "btnEdit", QStringLiteral("修改"), 526, 516, 103, 32, 3);
    btnDelete = MakeButton(this, "btnDelete", QStringLiteral("删除"), 639, 516, 103, 32, 2);
    btnMoveUp = MakeButton(this, "btnMoveUp", QStringLiteral("上移"), 753, 516, 103, 32, 9);
    btnMoveDown = MakeButton(this, "btnMoveDown", QStringLiteral("下移"), 867, 516, 102, 32, 10);
}

void TFrmPrize::SetTabOrder()
{
    QWidget *const order[] = {cbbPrizeSort,      chkHidePrizeNameAndPic,
                              chkNotAllowRepeat, btnCleanLucky,
                              btnCleanAll,       vst,
                              btnRefresh,        btnAdd,
                              btnEdit,           btnDelete,
                              btnMoveUp,         btnMoveDown};
    // Each control is chained to the one before it, so the tab order follows the array from first
    // to last.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TFrmPrize::PlaceControls()
{
    // Controls at the right keep their distance to the right edge, those at the bottom to the bottom
    // edge; the grid grows with the window.
    const int dx = width() - D(DesignWidth);
    const int dy = height() - D(DesignHeight);
    auto at = [](QWidget *w, int x, int y, int width, int height) { w->setGeometry(x, y, width, height); };

    at(cbbPrizeSort, D(121), D(15), D(356), cbbPrizeSort->sizeHint().height());
    at(chkHidePrizeNameAndPic, D(10), D(51), D(320), chkHidePrizeNameAndPic->sizeHint().height());
    at(chkNotAllowRepeat, D(10), D(85), D(320), chkNotAllowRepeat->sizeHint().height());
    at(btnCleanLucky, D(734) + dx, D(15), D(235), D(45));
    at(btnCleanAll, D(734) + dx, D(77), D(235), D(45));
    at(vst, D(10), D(154), D(959) + dx, D(335) + dy);
    // The message runs from its place up to the first bottom button.
    at(lblMsg, D(10) + dx, D(522) + dy, D(298 - 10 - 8), QFontMetrics(lblMsg->font()).height());
    // These positions repeat those given to MakeButton in CreateControls; both must change
    // together.
    struct {
        QPushButton *button;
        int x, width;
    } const bottom[] = {{btnRefresh, 298, 103}, {btnAdd, 411, 103},    {btnEdit, 526, 103},
                        {btnDelete, 639, 103},  {btnMoveUp, 753, 103}, {btnMoveDown, 867, 102}};
    for (const auto &b : bottom)
        at(b.button, D(b.x) + dx, D(516) + dy, D(b.width), D(32));
}

void TFrmPrize::ConnectEvents()
{
    // Wraps a member handler so that each signal runs it inside RunGuarded.
    auto guarded = [this](void (TFrmPrize::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    // Only the operator's pick stores the drawing order; the program's selection at load stores nothing.
    connect(cbbPrizeSort, &QComboBox::activated, this, guarded(&TFrmPrize::cbbPrizeSortChange));
    // Every change of a check box's state stores it, the program's own at load included.
    connect(chkNotAllowRepeat, &QCheckBox::toggled, this, guarded(&TFrmPrize::chkNotAllowRepeatClick));
    connect(chkHidePrizeNameAndPic, &QCheckBox::toggled, this, guarded(&TFrmPrize::chkHidePrizeNameAndPicClick));
    connect(btnRefresh, &QPushButton::clicked, this, guarded(&TFrmPrize::btnRefreshClick));
    connect(btnAdd, &QPushButton::clicked, this, guarded(&TFrmPrize::btnAddClick));
    connect(btnEdit, &QPushButton::clicked, this, guarded(&TFrmPrize::btnEditClick));
    connect(btnDelete, &QPushButton::clicked, this, guarded(&TFrmPrize::btnDeleteClick));
    connect(btnMoveUp, &QPushButton::clicked, this, guarded(&TFrmPrize::btnMoveUpClick));
    connect(btnMoveDown, &QPushButton::clicked, this, guarded(&TFrmPrize::btnMoveDownClick));
    connect(btnCleanLucky, &QPushButton::clicked, this, guarded(&TFrmPrize::btnCleanLuckyClick));
    connect(btnCleanAll, &QPushButton::clicked, this, guarded(&TFrmPrize::btnCleanAllClick));
}

void TFrmPrize::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // PlaceControls reads the current width and height, so it must run after every resize.
    PlaceControls();
}

bool TFrmPrize::eventFilter(QObject *watched, QEvent *event)
{
    // A double click anywhere in the grid's rows area edits the focused row.
    if (watched == vst->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        RunGuarded([this] { vstDblClick(); });
        // Returning true keeps the grid from also processing the double click.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- Operations -------------------------------------------------------------------------------------

void LoadPrizeList(TVirtualTreeAdapter &A)
{
    // The query comes before the grid is touched, so a failure leaves the grid as it was.
    const std::vector<TPrizeRow> prizes = QueryPrizeList();
    // Rows are created in one call and then filled cell by cell; the order of the cells below must
    // match PrizeColumns.
    A.Clear();
    A.BeginUpdate();
    A.AddRow(static_cast<int>(prizes.size()));
    for (int r = 0; r < static_cast<int>(prizes.size()); ++r) {
        const TPrizeRow &p = prizes[r];
        int c = 0;
        // Row numbers start at 1. The rule text is read from the database once per prize through
        // ReadPrizeRule.
        for (const QString &cell : {QString::number(r + 1), QString::number(p.id), p.title, p.allNum, p.perNum,
                                    p.hadNum, p.prizeTitle, p.picName, p.sort, RuleColumnText(ReadPrizeRule(p.id))})
            A.SetCell(c++, r, cell);
    }
    A.EndUpdate();
}

void TFrmPrize::InitColumns()
{
    FVST->BeginUpdate();
    // Clearing first lets this run again without doubling the columns.
    FVST->ClearColumns();
    for (const TColumnDef &c : PrizeColumns)
        FVST->AddColumn(QString::fromUtf8(c.caption), c.width, c.visible);
    FVST->EndUpdate();
}

void TFrmPrize::LoadOptions()
{
    const QString section = IniSettings::MainSection();
    const QString file = IniSettings::File();
    // Selecting from the program stores nothing: a missing key stays missing until the operator picks.
    cbbPrizeSort->setCurrentIndex(ReadPrizeSort(PrizeSortWindowDefault) == SortDesc ? 0 : 1);
    chkNotAllowRepeat->setChecked(
        ReadIniBool(section, QString::fromLatin1(KeyNotAllowRepeat), NotAllowRepeatDefault, file));
    chkHidePrizeNameAndPic->setChecked(
        ReadIniBool(section, QString::fromLatin1(KeyHidePrizeNameAndPic), HidePrizeNameAndPicDefault, file));
}

// Success shows nothing and leaves the current message; only a failed write is reported.
void TFrmPrize::StoreOption(bool written)
{
    if (!written)
        ShowMsg(MsgSettingNotSaved, false);
}

// An auto-hide message restarts the 3-second timer. A message without auto-hide is still cleared
// if the timer is already running, so it may vanish at the next tick; only the lost-setting
// message stops the timer.
void TFrmPrize::ShowMsg(const QString &text, bool autoHide)
{
    lblMsg->setText(text);
    if (autoHide)
        tmrAutoHide->start();
    else if (text == MsgSettingNotSaved)
        tmrAutoHide->stop(); // a lost setting stays reported until the operator sees it and acts
}

void TFrmPrize::cbbPrizeSortChange()
{
    // The stored value follows the index: 0 writes SortDesc, any other writes SortAsc.
    StoreOption(WriteIniString(IniSettings::MainSection(), QString::fromLatin1(KeyPrizeSort),
                               cbbPrizeSort->currentIndex() == 0 ? SortDesc : SortAsc, IniSettings::File()));
}

void TFrmPrize::chkNotAllowRepeatClick()
{
    StoreOption(WriteIniBool(IniSettings::MainSection(), QString::fromLatin1(KeyNotAllowRepeat),
                             chkNotAllowRepeat->isChecked(), IniSettings::File()));
}

void TFrmPrize::chkHidePrizeNameAndPicClick()
{
    StoreOption(WriteIniBool(IniSettings::MainSection(), QString::fromLatin1(KeyHidePrizeNameAndPic),
                             chkHidePrizeNameAndPic->isChecked(), IniSettings::File()));
}

void TFrmPrize::btnRefreshClick()
{
    LoadPrizeList(*FVST);
    ShowMsg(QStringLiteral("刷新成功！"), true);
}

void TFrmPrize::btnAddClick()
{
    // With no editor attached, the button does nothing.
    if (!FFrmPrizeEdit)
        return;
    FFrmPrizeEdit->SetMode(TfrmPrizeEdit::TMode::Add);
    // The grid is not reloaded here; that happens through the editor's prizesChanged signal after
    // a save.
    FFrmPrizeEdit->exec();
}

void TFrmPrize::btnEditClick()
{
    const int row = FVST->FocusedRow();
    // Nothing happens when no row is focused, when there is no editor, or when
    // RefusedWhileRolling, given the row's prize id, refuses.
    if (row < 0 || !FFrmPrizeEdit || RefusedWhileRolling(FVST->GetCell(CellId, row)))
        return;
    if (const PGridData cells = FVST->Row(row)) {
        const TPrizeRow prize = PrizeOfRow(*cells);
        FFrmPrizeEdit->InitData(&prize);
    }
    FFrmPrizeEdit->SetMode(TfrmPrizeEdit::TMode::Edit);
    FFrmPrizeEdit->exec();
}

void TFrmPrize::vstDblClick()
{
    btnEditClick();
}

void TFrmPrize::btnDeleteClick()
{
    const int row = FVST->FocusedRow();
    if (row < 0 || RefusedWhileRolling(FVST->GetCell(CellId, row)))
        return;
    // The id is taken before the confirmation; the title is read again after the backup step.
    const qint64 id = FVST->GetCell(CellId, row).toLongLong();
    if (!ShowConfirm(QStringLiteral("删除奖项的同时删除该奖项的中奖记录，且不能恢复，是否确定删除：") +
                     FVST->GetCell(CellTitle, row) + QStringLiteral(" ？")))
        return;
    // A failed or declined backup cancels the delete without a message here.
    if (!BackedUpBeforeClearing())
        return;
    const QString title = FVST->GetCell(CellTitle, row);
    // The prize delete and the clearing of its winners plus the draw record go to BothOrNeither
    // together; only when it reports success is the grid reloaded and the change announced.
    if (BothOrNeither([&] { return DeletePrize(id); },
                      [&] { return ClearPrizeWinners(id) && AppendDrawRecord(RecordKind::DeletePrize, title); })) {
        ShowMsg(QStringLiteral("删除成功！"), false);
        LoadPrizeList(*FVST);
        Q_EMIT prizesChanged();
    } else {
        ShowMsg(QStringLiteral("删除失败！"), false);
    }
}

void TFrmPrize::btnMoveUpClick()
{
    const int p = FVST->FocusedRow();
    if (p < 0)
        return;
    // The table and column names and the row's id and sort value go to MoveSortUp, which changes
    // the stored order.
    MoveSortUp(QStringLiteral("tb_Prize"), QStringLiteral("Sort"), FVST->GetCell(CellId, p),
               FVST->GetCell(CellSort, p));
    LoadPrizeList(*FVST);
    Q_EMIT prizesChanged();
    // The grid is reloaded even for the top row; only the new selection is skipped there, since no
    // row stands above index 0.
    if (p - 1 >= 0)
        FVST->SelectNodeByIndex(p - 1, true); // where the moved prize now stands
}

void TFrmPrize::btnMoveDownClick()
{
    const int p = FVST->FocusedRow();
    if (p < 0)
        return;
    MoveSortDown(QStringLiteral("tb_Prize"), QStringLiteral("Sort"), FVST->GetCell(CellId, p),
                 FVST->GetCell(CellSort, p));
    LoadPrizeList(*FVST);
    Q_EMIT prizesChanged();
    // The count is taken after the reload, so a move from the last row selects nothing.
    if (p + 1 < FVST->GetRowCount())
        FVST->SelectNodeByIndex(p + 1, true);
}

void TFrmPrize::btnCleanLuckyClick()
{
    // Called without a prize id here, since the clearing concerns all prizes.
    if (RefusedWhileRolling())
        return;
    if (!ShowConfirm(QStringLiteral("将清空全部中奖记录，且不能恢复，是否继续清空？")))
        return;
    if (!BackedUpBeforeClearing())
        return;
    // The prize list stays, but its reload shows the drawn counts after clearing.
    if (BothOrNeither([] { return ClearAllWinners(); }, [] { return AppendDrawRecord(RecordKind::ClearWinners); })) {
        ShowMsg(QStringLiteral("清空成功！"), true);
        LoadPrizeList(*FVST);
    } else {
        // Unlike a failed delete, this failure message hides itself after 3 seconds.
        ShowMsg(QStringLiteral("清空失败！"), true);
    }
}

void TFrmPrize::btnCleanAllClick()
{
    if (RefusedWhileRolling())
        return;
    if (!ShowConfirm(QStringLiteral("将清空全部奖项和中奖记录，且不能恢复，是否继续清空？")))
        return;
    if (!BackedUpBeforeClearing())
        return;
    // All prizes are deleted together with all winners and a draw record, under the same
    // both-or-neither rule as a single delete.
    if (BothOrNeither([] { return DeleteAllPrizes(); },
                      [] { return ClearAllWinners() && AppendDrawRecord(RecordKind::ClearPrizes); })) {
        ShowMsg(QStringLiteral("清空成功！"), true);
        LoadPrizeList(*FVST);
    } else {
        ShowMsg(QStringLiteral("清空失败！"), true);
    }
}

void TFrmPrize::tmrAutoHideTimer()
{
    lblMsg->clear();
    // Stopping here makes a message shown without auto-hide stay until the next auto-hide message
    // restarts the timer.
    tmrAutoHide->stop();
}
