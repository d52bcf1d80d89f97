/*
 * Lists the backups found by ListBackups in a grid, one row per copy holding its time, its three
 * counts and its file path in a zero-width column, and restores the focused one through
 * RestoreBackup. FormShow reloads the list. The restore button first checks that it may run, then
 * checks the chosen copy, asks for confirmation, restores, and reloads the list. backupRestored is
 * emitted only when the restore succeeds.
 */
#include "gui/draw/BackupFrm.h"

#include "core/data/Backup.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/FormHelper.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

enum : int { ColTime = 0, ColNames = 1, ColPrizes = 2, ColWinners = 3, ColPath = 4 };

// A negative count is shown as 无法读取 instead of a number; zero and every other value are shown as
// digits.
QString Count(int n)
{
    return n < 0 ? QStringLiteral("无法读取") : QString::number(n);
}

} // namespace

TfrmBackup::TfrmBackup(QWidget *parent)
    : TChildWindow(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmBackup"));
    setWindowTitle(QStringLiteral("恢复备份"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 15));
    resize(D(640), D(480));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(D(8), D(8), D(8), D(8));
    gbBackup = Named(new QGroupBox(QStringLiteral("备份"), this), "gbBackup");
    auto *backupLayout = new QVBoxLayout(gbBackup);
    backupLayout->setContentsMargins(D(6), D(6), D(6), D(6));
    vst = Named(new TGridView(gbBackup), "vst");
    backupLayout->addWidget(vst);
    layout->addWidget(gbBackup, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnRestore = Named(new QPushButton(QStringLiteral("恢复选中的备份"), this), "btnRestore");
    btnRestore->setMinimumSize(D(160), D(32));
    buttons->addWidget(btnRestore);
    layout->addLayout(buttons);
    // Enter does not restore: putting a copy back is asked for with the button only.
    btnRestore->setAutoDefault(false);
    connect(btnRestore, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnRestoreClick(); }); });

    FVST = std::make_unique<TVirtualTreeAdapter>(vst, false);
    vst->OnEditing = [](int, int) { return false; };
    FVST->BeginUpdate();
    FVST->ClearColumns();
    FVST->AddColumn(QStringLiteral("备份时间"), 200, true);
    FVST->AddColumn(QStringLiteral("参选人"), 90, true);
    FVST->AddColumn(QStringLiteral("奖项"), 90, true);
    FVST->AddColumn(QStringLiteral("中奖者"), 90, true);
    // The path column has width 0; it carries each row's file so that the restore can read it from
    // the focused row.
    FVST->AddColumn(QStringLiteral("文件"), 0, false);
    FVST->EndUpdate();
}

TfrmBackup::~TfrmBackup() = default;

void TfrmBackup::FormShow()
{
    LoadBackups();
}

void TfrmBackup::LoadBackups()
{
    const std::vector<TBackupInfo> backups = ListBackups();
    std::vector<TGridData> rows;
    rows.reserve(backups.size());
    for (const TBackupInfo &b : backups) {
        TGridData &cells = rows.emplace_back();
        cells.SetValue(ColTime, b.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        cells.SetValue(ColNames, Count(b.names));
        cells.SetValue(ColPrizes, Count(b.prizes));
        cells.SetValue(ColWinners, Count(b.winners));
        cells.SetValue(ColPath, b.path);
    }
    FVST->SetRows(std::move(rows));
    gbBackup->setTitle(backups.empty()
                           ? QStringLiteral("备份 - 还没有备份（清空名单、奖项或中奖记录之前会自动备份）")
                           : QStringLiteral("备份 - 共 %1 个，最多保留 %2 个").arg(backups.size()).arg(KeptBackups));
    // The first row is selected so that a row is ready for the button right after loading.
    if (!backups.empty())
        FVST->SelectNodeByIndex(0, true);
}

void TfrmBackup::btnRestoreClick()
{
    // This check comes first, so nothing is read or asked while RefusedWhileRolling refuses.
    if (RefusedWhileRolling())
        return;
    const int row = FVST->FocusedRow();
    if (row < 0) {
        ShowError(QStringLiteral("请先选择要恢复的备份。"));
        return;
    }
    // The time is read now because LoadBackups below replaces every row, after which this row
    // index may name a different backup.
    const QString time = FVST->GetCell(ColTime, row);
    // A copy that cannot be read is never offered for the confirmation: it would leave no tables at all.
    if (const QString problem = BackupProblem(FVST->GetCell(ColPath, row)); !problem.isEmpty()) {
        ShowError(QStringLiteral("%1 的备份无法读取，不能恢复：\r%2").arg(time, problem));
        return;
    }
    if (!ShowConfirm(QStringLiteral("将用 %1 的备份（参选人 %2 个，奖项 %3 个，中奖者 %4 个）替换现在的全部名单、"
                                    "奖项和中奖记录；现在的数据会先备份。是否确定恢复？")
                         .arg(time, FVST->GetCell(ColNames, row), FVST->GetCell(ColPrizes, row),
                              FVST->GetCell(ColWinners, row))))
        return;
    // RestoreBackup returns an empty text on success and the reason for failure otherwise.
    const QString problem = RestoreBackup(FVST->GetCell(ColPath, row));
    // The list is reloaded before the outcome is checked, so the grid shows the backups as they
    // stand after the attempt, whether it succeeded or failed.
    LoadBackups();
    if (!problem.isEmpty()) {
        ShowError(problem);
        return;
    }
    // Reached only after a successful restore; a failure returns above without sending the signal.
    Q_EMIT backupRestored();
    ShowInfo(QStringLiteral("已恢复 %1 的备份。").arg(time));
}
