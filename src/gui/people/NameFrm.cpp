/*
 * The participant list window. It shows a grid of every stored participant, or of the winners
 * only, and lets the operator edit the display text, work number and group in place; its buttons
 * add, delete, void, restore, leave out, clear, export and filter by group. Nearly every command
 * runs through RunGuarded and, once stored data has changed, calls ShowNameList to reload the grid
 * from the database. That reload also rebuilds the group filter and decides which optional columns
 * show, while FShowingLucky keeps the current view across reloads. The import and number windows
 * come in through SetHelperWindows, and their namesStored signals reload the full list.
 */
#include "gui/people/NameFrm.h"

#include "core/data/DrawRecord.h"
#include "core/data/LuckyHelper.h"
#include "core/data/NameInfo.h"
#include "core/data/SignInRecord.h"
#include "core/data/SqliteHelper.h"
#include "core/people/NameLogic.h"
#include "core/phone/SignIn.h"
#include "gui/people/CreateNumFrm.h"
#include "gui/people/NameImportFrm.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/FormHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Cells of a row. The prize column holds a prize and nothing else; absence has a column of its own,
// shown (and exported) only when somebody in the list is absent.
enum : int { ColNo = 0, ColId = 1, ColTitle = 2, ColPrize = 3, ColAbsent = 4 };
// A participant's work number, group and "不参加抽奖" mark: shown once anybody has one, and exported only then,
// so a plain list looks and exports as it always did; so is the time of signing in from a phone, shown only
// when somebody in the list signed in.
enum : int { ColWorkId = 5, ColGroup = 6, ColLeftOut = 7, ColSignIn = 8 };
// Written into the 不参加抽奖 column only for a participant whose info has leftOut set, so an empty
// cell there means the person takes part.
const QString LeftOutText = QStringLiteral("不参加");
// Item 0 of the group filter. It carries no data, and ShowNameList and ShowInfoState both read
// index 0 as "no filter".
const QString AllGroupsText = QStringLiteral("全部分组");

// Participants read in one step of a long list's reload (a few milliseconds each).
constexpr int ListPageRows = 20000;

} // namespace

// Builds the layout with the grid, the absence buttons and the info row on the left and a
// fixed-width column of commands on the right. FormCreate comes last, after vst and the info
// controls exist.
TfrmName::TfrmName(QWidget *parent)
    : TChildWindow(parent,
                   Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmName"));
    setWindowTitle(QStringLiteral("设置名单"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 15));
    resize(D(918), D(600));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(D(8), D(8), D(8), D(8));
    gbName = Named(new QGroupBox(QStringLiteral("已录入名单"), this), "gbName");
    auto *nameLayout = new QVBoxLayout(gbName);
    nameLayout->setContentsMargins(D(6), D(6), D(6), D(6));
    vst = Named(new TGridView(gbName), "vst");
    nameLayout->addWidget(vst);
    // Voiding and restoring sit under the grid, so the documented buttons keep their places.
    auto *absentLayout = new QHBoxLayout;
    absentLayout->addStretch(1);
    btnVoid = Named(new QPushButton(QStringLiteral("作废"), gbName), "btnVoid");
    btnVoid->setToolTip(QStringLiteral("作废选中的中奖者：清除其中奖记录并标记为缺席，空出的名额重新抽取"));
    btnRestoreAbsent = Named(new QPushButton(QStringLiteral("恢复缺席"), gbName), "btnRestoreAbsent");
    btnRestoreAbsent->setToolTip(QStringLiteral("选中的缺席人员重新参加抽奖"));
    btnCleanSignIn = Named(new QPushButton(QStringLiteral("清空签到"), gbName), "btnCleanSignIn");
    btnCleanSignIn->setToolTip(QStringLiteral("清除全部手机签到记录（先备份数据库）"));
    // With auto-default off, a focused button does not take the place of 全部名单 as the button that
    // Enter presses.
    for (QPushButton *b : {btnVoid, btnRestoreAbsent, btnCleanSignIn}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(D(103));
        absentLayout->addWidget(b);
    }
    nameLayout->addLayout(absentLayout);
    CreateInfoControls(nameLayout);
    // ShowNameList enables it again from its AIsLucky argument on every reload.
    btnVoid->setEnabled(false); // only in the winners view
    connect(btnVoid, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnVoidClick(); }); });
    connect(btnRestoreAbsent, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnRestoreAbsentClick(); }); });
    connect(btnCleanSignIn, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCleanSignInClick(); }); });
    layout->addWidget(gbName, 1);

    gbOperation = Named(new QGroupBox(QStringLiteral("操作"), this), "gbOperation");
    gbOperation->setFixedWidth(D(171));
    layout->addWidget(gbOperation);
    // Each entry holds a reference to the member pointer, so the loop can store the created button
    // in it; click is a member function pointer, called inside RunGuarded.
    struct {
        QPushButton *&button;
        const char *name;
        const char *text;
        int top, icon;
        void (TfrmName::*click)();
    } buttons[] = {
        {btnSearch, "btnSearch", "查找", 36, 8, &TfrmName::btnSearchClick},
        {btnAllName, "btnAllName", "全部名单", 84, 0, &TfrmName::btnAllNameClick},
        {btnLucky, "btnLucky", "中奖名单", 132, 12, &TfrmName::btnLuckyClick},
        {btnAdd, "btnAdd", "新增", 180, 1, &TfrmName::btnAddClick},
        {btnDelete, "btnDelete", "删除", 228, 2, &TfrmName::btnDeleteClick},
        {btnClean, "btnClean", "清空全部名单", 275, 4, &TfrmName::btnCleanClick},
        {btnCleanAllLucky, "btnCleanAllLucky", "清空中奖记录", 324, 4, &TfrmName::btnCleanAllLuckyClick},
        {btnAutoCreate, "btnAutoCreate", "生成号码", 372, 5, &TfrmName::btnAutoCreateClick},
        {btnImport, "btnImport", "导入名单", 419, 6, &TfrmName::btnImportClick},
        {btnExportAll, "btnExportAll", "导出全部名单", 468, 7, &TfrmName::btnExportAllClick},
        {btnExportLucky, "btnExportLucky", "导出中奖名单", 516, 7, &TfrmName::btnExportLuckyClick},
    };
    for (auto &b : buttons) {
        // 中奖名单 alone is one unit taller than the others.
        const int height = b.button == btnLucky ? 33 : 32;
        b.button = MakeButton(gbOperation, b.name, QString::fromUtf8(b.text), 23, b.top, 129, height, b.icon);
        connect(b.button, &QPushButton::clicked, this,
                [this, click = b.click] { RunGuarded([&] { (this->*click)(); }); });
    }
    // Enter outside an editor reloads the full list.
    btnAllName->setDefault(true);

    FormCreate();
}

TfrmName::~TfrmName() = default;

void TfrmName::SetHelperWindows(TfrmNameImport *frmNameImport, TfrmCreateNum *frmCreateNum)
{
    // Cuts the earlier windows' connections first. Without this, a second call would leave two
    // reloads per namesStored signal.
    for (QObject *old : {static_cast<QObject *>(FNameImport), static_cast<QObject *>(FCreateNum)}) {
        if (old)
            disconnect(old, nullptr, this, nullptr);
    }
    FNameImport = frmNameImport;
    FCreateNum = frmCreateNum;
    // Each store made by a helper window reloads the full list, even while the winners view is
    // shown.
    const auto reload = [this] { RunGuarded([this] { ShowNameList(false); }); };
    if (FNameImport)
        connect(FNameImport, &TfrmNameImport::namesStored, this, reload);
    if (FCreateNum)
        connect(FCreateNum, &TfrmCreateNum::namesStored, this, reload);
}

void TfrmName::FormCreate()
{
    FVST = std::make_unique<TVirtualTreeAdapter>(vst, true);
    InitColumns();
    // Only the title, work number and group cells accept an editor. vstClick asks for any column
    // but the number, and this filter refuses the rest.
    vst->OnEditing = [](int, int column) { return column == ColTitle || column == ColWorkId || column == ColGroup; };
    FVST->OnNewText = [this](int row, int column, const QString &text) { vstNewText(row, column, text); };
    connect(vst, &QAbstractItemView::clicked, this, [this] { RunGuarded([this] { vstClick(); }); });
}

void TfrmName::InitColumns()
{
    FVST->BeginUpdate();
    FVST->ClearColumns();
    // Added in the order of the Col constants, because every cell is read and written by those
    // indices.
    FVST->AddColumn(QStringLiteral("序号"), 70, true);
    FVST->AddColumn(QStringLiteral("id"), 30, false);
    FVST->AddColumn(QStringLiteral("抽奖显示内容(不能重复)"), 300, true);
    FVST->AddColumn(QStringLiteral("中奖奖项"), 150, true);
    FVST->AddColumn(AbsentText, 60, false);
    FVST->AddColumn(QStringLiteral("工号"), 100, false);
    FVST->AddColumn(QStringLiteral("分组"), 120, false);
    FVST->AddColumn(QStringLiteral("不参加抽奖"), 90, false);
    FVST->AddColumn(SignInColumnText, 150, false);
    FVST->EndUpdate();
}

// Reloads the grid from the database. For the full list it reads in pages of ListPageRows, and
// each page is filtered by the chosen group before it is appended. Column visibility, the group
// filter and the title are set only after every page is in.
void TfrmName::ShowNameList(bool AIsLucky)
{
    // A reload asked for while this one lets messages run (the import stored more) supersedes it.
    const quint64 serial = ++FListSerial;
    std::vector<TGridData> rows;
    // Absence and info are read once up front, and each row is matched against them by id.
    const QSet<qint64> absent = AbsentIds();
    const QHash<qint64, TNameInfo> infos = NameInfoById();
    // The group chosen in the filter, when one is.
    const std::optional<QString> group =
        cbbGroupFilter->currentIndex() > 0 ? std::optional(cbbGroupFilter->currentData().toString()) : std::nullopt;
    bool anyAbsent = false;
    const auto append = [&](const std::vector<TNameListRow> &page) {
        for (const TNameListRow &row : page) {
            const auto info = infos.constFind(row.id);
            // A participant without an info row counts as group "". The filter only lists groups
            // that have a name, so such a person is hidden whenever a group is chosen.
            if (group && (info == infos.cend() ? QString() : info->group) != *group)
                continue;
            TGridData &cells = rows.emplace_back();
            if (info != infos.cend()) {
                cells.SetValue(ColWorkId, info->workId);
                cells.SetValue(ColGroup, info->group);
                if (info->leftOut)
                    cells.SetValue(ColLeftOut, LeftOutText);
            }
            // The number counts the rows shown, not the ids. Under a group filter it runs 1, 2, 3
            // over that group only.
            cells.SetValue(ColNo, QString::number(rows.size()));
            cells.SetValue(ColId, QString::number(row.id));
            cells.SetValue(ColTitle, row.title);
            cells.SetValue(ColPrize, row.prizeTitle);
            if (absent.contains(row.id)) {
                cells.SetValue(ColAbsent, AbsentText);
                anyAbsent = true;
            }
        }
    };
    // A failing query raises here, before the grid is touched: it keeps its rows.
    if (AIsLucky) {
        // The winners list is read in one query, with no paging.
        append(QueryWinnerList());
    } else {
        // A long list is read in pages with the window's messages processed between them; meanwhile
        // the window shows the list it had and takes no command, so nothing acts on a list being read.
        std::optional<TReadOnlyWhile> readOnly;
        const auto live = LiveEvery(5, [] {});
        for (std::optional<qint64> after;;) {
            const std::vector<TNameListRow> page = QueryNamePage(after, ListPageRows);
            append(page);
            // A short page ends the read. For 45000 participants the pages hold 20000, 20000 and
            // 5000 rows, and the third page stops the loop; for exactly 40000, the third page
            // comes back empty.
            if (page.size() < size_t(ListPageRows))
                break;
            // The next page starts after the last id read, so the pages rely on ids coming back in
            // ascending order.
            after = page.back().id;
            // Read-only mode starts only once a second page is needed, so a short list never
            // enters it. It ends when the optional is destroyed on return.
            if (!readOnly)
                readOnly.emplace(QList<QWidget *>{vst, gbOperation});
            live();
            if (serial != FListSerial)
                return;
        }
    }
    const int count = static_cast<int>(rows.size());
    // Sign-in times are written into the rows before they go to the grid.
    const int signedIn = MarkSignIns(rows);
    FVST->SetRows(std::move(rows));
    FVST->SetColumnVisible(ColAbsent, anyAbsent);
    ShowInfoState(infos);
    FVST->SetColumnVisible(ColSignIn, signedIn > 0);
    // Set only after the rows are shown. If the query raises, the previous view and its flag stay
    // as they were.
    FShowingLucky = AIsLucky;
    btnVoid->setEnabled(AIsLucky);
    QString title = QStringLiteral("已录入名单 - 共 %1 个参选人").arg(count);
    // The counts belong to the whole list; the winners view shows only its column.
    if (signedIn > 0 && !AIsLucky)
        title += QStringLiteral("，") + SignedInCountText(signedIn, count);
    gbName->setTitle(title);
}

// Writes each shown row's sign-in time and returns how many shown rows have one. A stored time
// that is empty shows the column's caption instead. The loop condition skips every row when nobody
// has signed in.
int TfrmName::MarkSignIns(std::vector<TGridData> &rows)
{
    const QHash<qint64, QString> times = SignInTimes();
    int signedIn = 0;
    for (size_t row = 0; !times.isEmpty() && row < rows.size(); ++row) {
        const auto time = times.constFind(rows[row].Value(ColId).toLongLong());
        if (time == times.constEnd())
            continue;
        rows[row].SetValue(ColSignIn, time->isEmpty() ? SignInColumnText : *time);
        ++signedIn;
    }
    return signedIn;
}

// A click opens the editor on the focused cell, and the OnEditing filter set in FormCreate decides
// whether it opens.
void TfrmName::vstClick()
{
    const int row = vst->FocusedRow();
    const int column = vst->FocusedColumn();
    if (row >= 0 && column != ColNo)
        vst->EditCell(row, column);
}

void TfrmName::vstNewText(int row, int column, const QString &text)
{
    // During a draw the edit is refused, and the reload puts the stored text back into the cell.
    if (RefusedWhileRolling()) {
        ShowNameList(false); // the cell shows the stored name again
        return;
    }
    if (column == ColWorkId || column == ColGroup) {
        InfoNewText(row, column, text);
        return;
    }
    // Display texts must be unique, which is checked here before any insert or update.
    if (NameExists(text)) {
        ShowError(QStringLiteral("抽奖名单已存在！"));
        return;
    }
    const QString id = FVST->GetCell(ColId, row);
    // A row from 新增 has no id until its text is first entered here, and that entry inserts it.
    if (id.isEmpty()) {
        // Added while one group is shown: the newcomer belongs to it, and stays in view.
        if (InsertName(text) && cbbGroupFilter->currentIndex() > 0)
            InsertInfoOfLastName({QString(), cbbGroupFilter->currentData().toString(), false});
        ShowNameList(false);
        FVST->SelectLastNode();
    } else {
        UpdateName(id.toLongLong(), text);
        ShowNameList(false);
    }
}

void TfrmName::btnSearchClick()
{
    QString keyword;
    if (!AskText(QStringLiteral("请输入抽奖显示内容"), QStringLiteral("关键字："), keyword))
        return;
    // Searches only the display text column and selects the first match found.
    FVST->SelectNodeByIndex(FVST->GetNodeIndexByText(ColTitle, keyword, true), true);
}

void TfrmName::btnAllNameClick()
{
    ShowNameList(false);
}

void TfrmName::btnLuckyClick()
{
    ShowNameList(true);
}

// Only a blank grid row is added here; nothing is stored until text is entered in it, through
// vstNewText.
void TfrmName::btnAddClick()
{
    FVST->AddRow(1);
    FVST->SelectLastNode();
}

void TfrmName::btnDeleteClick()
{
    if (RefusedWhileRolling())
        return;
    const int row = FVST->FocusedRow();
    if (row < 0)
        return;
    const QString id = FVST->GetCell(ColId, row);
    const QString text = FVST->GetCell(ColTitle, row);
    if (!ShowConfirm(QStringLiteral("删除后不能恢复，是否确定删除：") + text + QStringLiteral(" ？")))
        return;
    // A row added with "新增" and never saved has no id: there is nothing to delete, the reload drops it.
    if (!id.isEmpty()) {
        const qint64 nameId = id.toLongLong();
        // A participant who holds a prize is deleted only after a backup, and together with a
        // DeleteWinner record. Only then is winnersChanged emitted, so other windows drop the
        // winner.
        if (const std::optional<QString> prize = HeldPrizeTitle(nameId)) {
            // A winner leaves the record and the winners: copied first, like a clearing, and the record
            // says so with the deletion or neither happens.
            if (!BackedUpBeforeClearing())
                return;
            if (BothOrNeither([nameId] { return DeleteName(nameId); },
                              [&] { return AppendDrawRecord(RecordKind::DeleteWinner, *prize, -1, -1, text); }))
                Q_EMIT winnersChanged();
        } else {
            DeleteName(nameId);
        }
    }
    ShowNameList(false);
}

void TfrmName::btnCleanClick()
{
    if (RefusedWhileRolling())
        return;
    if (!ShowConfirm(QStringLiteral("将清空全部名单，且不能恢复，是否继续清空？")))
        return;
    if (!BackedUpBeforeClearing())
        return;
    // The list is cleared and the ClearNames record is written together, or neither is kept.
    BothOrNeither([] { return DeleteAllNames(); }, [] { return AppendDrawRecord(RecordKind::ClearNames); });
    ShowNameList(false);
}

void TfrmName::btnCleanAllLuckyClick()
{
    if (RefusedWhileRolling())
        return;
    if (!ShowConfirm(QStringLiteral("将清空全部中奖记录，且不能恢复，是否继续清空？")))
        return;
    if (!BackedUpBeforeClearing())
        return;
    ClearWinnersRecorded(RecordKind::ClearWinners);
    ShowNameList(false);
}

void TfrmName::btnCleanSignInClick()
{
    if (RefusedWhileRolling())
        return;
    // Counts the stored sign-ins, even while a group filter hides some of them.
    const int count = SignInTimes().size();
    if (count == 0) {
        ShowMessage(QStringLiteral("还没有人签到。"));
        return;
    }
    // The default answer is no, because this clearing cannot be undone.
    if (!ShowConfirmDefaultNo(QStringLiteral("将清空全部签到记录（%1 人），且不能恢复，是否继续清空？").arg(count)))
        return;
    if (!BackedUpBeforeClearing())
        return;
    ClearSignInRecorded();
    // Keeps the view that was shown. drawPoolChanged follows because draws among the signed-in
    // depend on these records.
    ShowNameList(FShowingLucky);
    Q_EMIT drawPoolChanged(); // the draw of the signed-in only, and the sign-in screen's count
}

void TfrmName::btnAutoCreateClick()
{
    // Modal. While a run stores numbers, that window keeps itself open; its namesStored signal
    // reloads this list.
    if (FCreateNum)
        FCreateNum->exec();
}

void TfrmName::btnImportClick()
{
    // Shown without blocking, so the list stays usable; each store the import makes reloads it
    // through namesStored.
    ShowModeless(FNameImport);
}

// Reloads the chosen view so that the file matches the database. It then shows the work number,
// group and mark columns only when a row has a value in them, exports, and puts back the
// visibility the operator had. The file name is the prefix followed by the current time, to the
// second.
void TfrmName::Export(bool AIsLucky, const QString &prefix)
{
    ShowNameList(AIsLucky);
    // A column of work numbers, groups or marks goes into the file only when somebody in it has one, even
    // while the operator shows the empty columns to fill them in.
    const auto anyIn = [this](int column) {
        for (int row = 0; row < FVST->RowCount(); ++row)
            if (!FVST->GetCell(column, row).isEmpty())
                return true;
        return false;
    };
    QMap<int, bool> shown;
    for (const int column : {ColWorkId, ColGroup, ColLeftOut}) {
        shown[column] = FVST->ColumnVisible(column);
        FVST->SetColumnVisible(column, anyIn(column));
    }
    // The scope guard also restores the columns when ExportToTxt raises.
    const auto restore = qScopeGuard([&] {
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            FVST->SetColumnVisible(it.key(), it.value());
    });
    ExportToTxt(*FVST, prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hhmmss")));
}

void TfrmName::btnExportAllClick()
{
    Export(false, QStringLiteral("全部名单"));
}

void TfrmName::btnExportLuckyClick()
{
    Export(true, QStringLiteral("中奖名单"));
}

void TfrmName::FormShow()
{
    ShowNameList(false);
}

// Returns the selected rows in ascending order, whatever order they were selected in.
std::vector<int> TfrmName::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : vst->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TfrmName::btnVoidClick()
{
    // Voiding applies only to rows of the winners view; in the full list the prize cells would not
    // name what is voided.
    if (!FShowingLucky || RefusedWhileRolling())
        return;
    std::vector<TVoidedWinner> winners;
    for (const int row : SelectedRows()) {
        const QString id = FVST->GetCell(ColId, row);
        if (!id.isEmpty())
            winners.push_back({id.toLongLong(), FVST->GetCell(ColTitle, row), FVST->GetCell(ColPrize, row)});
    }
    if (winners.empty()) {
        ShowError(QStringLiteral("请先在中奖名单中选择要作废的中奖者。"));
        return;
    }
    if (!ShowConfirm(VoidQuestion(winners)))
        return;
    QString why;
    // The reload runs before any error is shown, so the grid shows what was stored after the
    // attempt, whether it succeeded or not.
    const bool voided = VoidWinners(winners, &why);
    ShowNameList(true);
    if (!voided) {
        ShowError(why);
        return;
    }
    Q_EMIT winnersChanged();
}

void TfrmName::btnRestoreAbsentClick()
{
    if (RefusedWhileRolling())
        return;
    std::vector<qint64> ids;
    QStringList names;
    for (const int row : SelectedRows()) {
        // Only selected rows marked absent and holding an id are restored; other rows in the
        // selection are skipped without a message.
        if (FVST->GetCell(ColAbsent, row) != AbsentText || FVST->GetCell(ColId, row).isEmpty())
            continue;
        ids.push_back(FVST->GetCell(ColId, row).toLongLong());
        names << FVST->GetCell(ColTitle, row);
    }
    if (ids.empty()) {
        ShowError(QStringLiteral("请先在名单中选择标记为“缺席”的人员。"));
        return;
    }
    const bool restored = RestoreAbsent(ids, names);
    ShowNameList(FShowingLucky);
    if (restored)
        Q_EMIT winnersChanged();
}

void TfrmName::CreateInfoControls(QBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    cbbGroupFilter = Named(new QComboBox(gbName), "cbbGroupFilter");
    cbbGroupFilter->addItem(AllGroupsText);
    cbbGroupFilter->setMinimumWidth(D(160));
    cbbGroupFilter->setToolTip(QStringLiteral("只显示这个分组的人员"));
    chkShowInfo = Named(new QCheckBox(QStringLiteral("显示工号和分组"), gbName), "chkShowInfo");
    chkShowInfo->setToolTip(QStringLiteral("显示工号和分组两列，点击单元格即可填写"));
    lblLeftOut = Named(new QLabel(gbName), "lblLeftOut");
    btnLeaveOut = Named(new QPushButton(QStringLiteral("不参加抽奖"), gbName), "btnLeaveOut");
    btnLeaveOut->setToolTip(QStringLiteral("选中的人员不参加任何奖项的抽奖（如组织者、评委）"));
    btnTakePart = Named(new QPushButton(QStringLiteral("恢复参加"), gbName), "btnTakePart");
    btnTakePart->setToolTip(QStringLiteral("选中的“不参加抽奖”人员重新参加抽奖"));
    row->addWidget(cbbGroupFilter);
    row->addWidget(chkShowInfo);
    row->addStretch(1);
    row->addWidget(lblLeftOut);
    for (QPushButton *b : {btnLeaveOut, btnTakePart}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(D(103));
        row->addWidget(b);
    }
    layout->addLayout(row);
    // activated fires only on the operator's choice. The clear and setCurrentIndex calls in
    // ShowInfoState therefore do not start another reload.
    connect(cbbGroupFilter, &QComboBox::activated, this,
            [this] { RunGuarded([this] { ShowNameList(FShowingLucky); }); });
    connect(chkShowInfo, &QCheckBox::toggled, this, [this] { RunGuarded([this] { ShowNameList(FShowingLucky); }); });
    connect(btnLeaveOut, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnLeaveOutClick(); }); });
    connect(btnTakePart, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnTakePartClick(); }); });
}

// Rebuilds the group filter from every participant's info, not only the rows shown. Each item
// shows a group and its head count, and the group name is the item's data: groups 研发 with 3 people
// and 销售 with 2 give 全部分组 plus 研发（3 人） and 销售（2 人）.
void TfrmName::ShowInfoState(const QHash<qint64, TNameInfo> &infos)
{
    QMap<QString, int> groups; // by name
    int leftOut = 0;
    bool anyWorkIdOrGroup = false;
    for (const TNameInfo &info : infos) {
        if (!info.group.isEmpty())
            ++groups[info.group];
        leftOut += info.leftOut ? 1 : 0;
        anyWorkIdOrGroup = anyWorkIdOrGroup || !info.workId.isEmpty() || !info.group.isEmpty();
    }
    // The filter keeps its group while the group has anybody.
    const QString chosen = cbbGroupFilter->currentIndex() > 0 ? cbbGroupFilter->currentData().toString() : QString();
    cbbGroupFilter->clear();
    cbbGroupFilter->addItem(AllGroupsText);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        cbbGroupFilter->addItem(QStringLiteral("%1（%2 人）").arg(it.key()).arg(it.value()), it.key());
    // A chosen group that no longer has anybody gives findData -1, and max brings the filter back
    // to 0, all groups.
    cbbGroupFilter->setCurrentIndex(chosen.isEmpty() ? 0 : std::max(0, cbbGroupFilter->findData(chosen)));
    cbbGroupFilter->setVisible(!groups.isEmpty());
    lblLeftOut->setText(QStringLiteral("不参加抽奖：%1 人").arg(leftOut));
    // Work number and group show once anybody has either of them, or when the operator asks for
    // the columns to fill them in.
    FVST->SetColumnVisible(ColWorkId, anyWorkIdOrGroup || chkShowInfo->isChecked());
    FVST->SetColumnVisible(ColGroup, anyWorkIdOrGroup || chkShowInfo->isChecked());
    FVST->SetColumnVisible(ColLeftOut, leftOut > 0);
}

// Stores an edited work number or group for a row that is already saved. The value is trimmed
// first, and an empty value clears it.
void TfrmName::InfoNewText(int row, int column, const QString &text)
{
    const QString id = FVST->GetCell(ColId, row);
    if (id.isEmpty()) {
        ShowError(QStringLiteral("请先输入抽奖显示内容，再填写工号和分组。"));
        return;
    }
    const qint64 nameId = id.toLongLong();
    const QString value = TrimName(text);
    if (column == ColWorkId) {
        // One work number is one person.
        if (!value.isEmpty() && WorkIDExists(value, nameId)) {
            ShowError(QStringLiteral("工号已存在！"));
            return;
        }
        SetWorkID(nameId, value);
        ShowNameList(FShowingLucky);
        return;
    }
    const bool changed = SetGroup(nameId, value);
    ShowNameList(FShowingLucky);
    // Only a change of group can change who is drawn, so only that emits drawPoolChanged, and only
    // when SetGroup reports a change.
    if (changed)
        Q_EMIT drawPoolChanged();
}

// Sets or clears the 不参加 mark of the selected saved rows. Rows without an id, from 新增, are
// skipped, and an empty result is reported rather than stored.
void TfrmName::SetLeftOutOfSelected(bool leftOut)
{
    if (RefusedWhileRolling())
        return;
    std::vector<qint64> ids;
    for (const int row : SelectedRows())
        if (const QString id = FVST->GetCell(ColId, row); !id.isEmpty())
            ids.push_back(id.toLongLong());
    if (ids.empty()) {
        ShowError(QStringLiteral("请先在名单中选择人员。"));
        return;
    }
    const bool changed = SetLeftOut(ids, leftOut);
    ShowNameList(FShowingLucky);
    if (changed)
        Q_EMIT drawPoolChanged();
}

void TfrmName::btnLeaveOutClick()
{
    SetLeftOutOfSelected(true);
}

void TfrmName::btnTakePartClick()
{
    SetLeftOutOfSelected(false);
}
