#include "gui/people/NameFrm.h"

#include "core/data/DrawRecord.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SignInRecord.h"
#include "core/data/SqliteHelper.h"
#include "core/people/NameLogic.h"
#include "core/phone/SignIn.h"
#include "gui/people/CreateNumFrm.h"
#include "gui/people/NameImportFrm.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/FormHelper.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Cells of a row. The prize column holds a prize and nothing else; absence has a column of its own,
// shown (and exported) only when somebody in the list is absent; so has the time of signing in from a
// phone, shown only when somebody in the list signed in.
enum : int { ColNo = 0, ColId = 1, ColTitle = 2, ColPrize = 3, ColAbsent = 4, ColSignIn = 5 };

// Participants read in one step of a long list's reload (a few milliseconds each).
constexpr int ListPageRows = 20000;

} // namespace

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
    for (QPushButton *b : {btnVoid, btnRestoreAbsent, btnCleanSignIn}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(D(103));
        absentLayout->addWidget(b);
    }
    nameLayout->addLayout(absentLayout);
    btnVoid->setEnabled(false); // only in the winners view
    connect(btnVoid, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnVoidClick(); }); });
    connect(btnRestoreAbsent, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnRestoreAbsentClick(); }); });
    connect(btnCleanSignIn, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCleanSignInClick(); }); });
    layout->addWidget(gbName, 1);

    gbOperation = Named(new QGroupBox(QStringLiteral("操作"), this), "gbOperation");
    gbOperation->setFixedWidth(D(171));
    layout->addWidget(gbOperation);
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
        const int height = b.button == btnLucky ? 33 : 32;
        b.button = MakeButton(gbOperation, b.name, QString::fromUtf8(b.text), 23, b.top, 129, height, b.icon);
        connect(b.button, &QPushButton::clicked, this,
                [this, click = b.click] { RunGuarded([&] { (this->*click)(); }); });
    }
    btnAllName->setDefault(true);

    FormCreate();
}

TfrmName::~TfrmName() = default;

void TfrmName::SetHelperWindows(TfrmNameImport *frmNameImport, TfrmCreateNum *frmCreateNum)
{
    for (QObject *old : {static_cast<QObject *>(FNameImport), static_cast<QObject *>(FCreateNum)}) {
        if (old)
            disconnect(old, nullptr, this, nullptr);
    }
    FNameImport = frmNameImport;
    FCreateNum = frmCreateNum;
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
    vst->OnEditing = [](int, int column) { return column == ColTitle; };
    FVST->OnNewText = [this](int row, int column, const QString &text) { vstNewText(row, column, text); };
    connect(vst, &QAbstractItemView::clicked, this, [this] { RunGuarded([this] { vstClick(); }); });
}

void TfrmName::InitColumns()
{
    FVST->BeginUpdate();
    FVST->ClearColumns();
    FVST->AddColumn(QStringLiteral("序号"), 70, true);
    FVST->AddColumn(QStringLiteral("id"), 30, false);
    FVST->AddColumn(QStringLiteral("抽奖显示内容(不能重复)"), 300, true);
    FVST->AddColumn(QStringLiteral("中奖奖项"), 150, true);
    FVST->AddColumn(AbsentText, 60, false);
    FVST->AddColumn(SignInColumnText, 150, false);
    FVST->EndUpdate();
}

void TfrmName::ShowNameList(bool AIsLucky)
{
    // A reload asked for while this one lets messages run (the import stored more) supersedes it.
    const quint64 serial = ++FListSerial;
    std::vector<TGridData> rows;
    const QSet<qint64> absent = AbsentIds();
    bool anyAbsent = false;
    const auto append = [&rows, &absent, &anyAbsent](const std::vector<TNameListRow> &page) {
        for (const TNameListRow &row : page) {
            TGridData &cells = rows.emplace_back();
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
        append(QueryWinnerList());
    } else {
        // A long list is read in pages with the window's messages processed between them; meanwhile
        // the window shows the list it had and takes no command, so nothing acts on a list being read.
        std::optional<TReadOnlyWhile> readOnly;
        const auto live = LiveEvery(5, [] {});
        for (std::optional<qint64> after;;) {
            const std::vector<TNameListRow> page = QueryNamePage(after, ListPageRows);
            append(page);
            if (page.size() < size_t(ListPageRows))
                break;
            after = page.back().id;
            if (!readOnly)
                readOnly.emplace(QList<QWidget *>{vst, gbOperation});
            live();
            if (serial != FListSerial)
                return;
        }
    }
    const int count = static_cast<int>(rows.size());
    const int signedIn = MarkSignIns(rows);
    FVST->SetRows(std::move(rows));
    FVST->SetColumnVisible(ColAbsent, anyAbsent);
    FVST->SetColumnVisible(ColSignIn, signedIn > 0);
    FShowingLucky = AIsLucky;
    btnVoid->setEnabled(AIsLucky);
    QString title = QStringLiteral("已录入名单 - 共 %1 个参选人").arg(count);
    // The counts belong to the whole list; the winners view shows only its column.
    if (signedIn > 0 && !AIsLucky)
        title += QStringLiteral("，") + SignedInCountText(signedIn, count);
    gbName->setTitle(title);
}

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

void TfrmName::vstClick()
{
    const int row = vst->FocusedRow();
    const int column = vst->FocusedColumn();
    if (row >= 0 && column != ColNo)
        vst->EditCell(row, column);
}

void TfrmName::vstNewText(int row, int column, const QString &text)
{
    Q_UNUSED(column); // only the name column can be edited
    if (RefusedWhileRolling()) {
        ShowNameList(false); // the cell shows the stored name again
        return;
    }
    if (NameExists(text)) {
        ShowError(QStringLiteral("抽奖名单已存在！"));
        return;
    }
    const QString id = FVST->GetCell(ColId, row);
    if (id.isEmpty()) {
        InsertName(text);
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
    const int count = SignInTimes().size();
    if (count == 0) {
        ShowMessage(QStringLiteral("还没有人签到。"));
        return;
    }
    if (!ShowConfirmDefaultNo(QStringLiteral("将清空全部签到记录（%1 人），且不能恢复，是否继续清空？").arg(count)))
        return;
    if (!BackedUpBeforeClearing())
        return;
    ClearSignInRecorded();
    ShowNameList(FShowingLucky);
}

void TfrmName::btnAutoCreateClick()
{
    if (FCreateNum)
        FCreateNum->exec();
}

void TfrmName::btnImportClick()
{
    ShowModeless(FNameImport);
}

void TfrmName::Export(bool AIsLucky, const QString &prefix)
{
    ShowNameList(AIsLucky);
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
