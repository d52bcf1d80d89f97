#include "gui/draw/DrawRecordFrm.h"

#include "core/data/DrawRecord.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/FormHelper.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDrawRecord::TfrmDrawRecord(QWidget *parent)
    : TChildWindow(parent,
                   Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmDrawRecord"));
    setWindowTitle(QStringLiteral("抽奖记录"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 15));
    resize(D(918), D(600));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(D(8), D(8), D(8), D(8));
    gbRecord = Named(new QGroupBox(QStringLiteral("抽奖记录"), this), "gbRecord");
    auto *recordLayout = new QVBoxLayout(gbRecord);
    recordLayout->setContentsMargins(D(6), D(6), D(6), D(6));
    vst = Named(new TGridView(gbRecord), "vst");
    recordLayout->addWidget(vst);
    layout->addWidget(gbRecord, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnRefresh = Named(new QPushButton(ButtonIcon(0), QStringLiteral("刷新"), this), "btnRefresh");
    btnExport = Named(new QPushButton(ButtonIcon(7), QStringLiteral("导出"), this), "btnExport");
    for (QPushButton *b : {btnRefresh, btnExport}) {
        b->setMinimumSize(D(103), D(32));
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    btnRefresh->setDefault(true);
    connect(btnRefresh, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnRefreshClick(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnExportClick(); }); });

    FVST = std::make_unique<TVirtualTreeAdapter>(vst, true);
    vst->OnEditing = [](int, int) { return false; };
    FVST->BeginUpdate();
    FVST->ClearColumns();
    FVST->AddColumn(QStringLiteral("时间"), 160, true);
    FVST->AddColumn(QStringLiteral("事项"), 150, true);
    FVST->AddColumn(QStringLiteral("奖项"), 110, true);
    FVST->AddColumn(QStringLiteral("轮次"), 50, true);
    FVST->AddColumn(QStringLiteral("候选人数"), 80, true);
    FVST->AddColumn(QStringLiteral("中奖名单或说明"), 400, true);
    FVST->EndUpdate();
}

TfrmDrawRecord::~TfrmDrawRecord() = default;

void TfrmDrawRecord::FormShow()
{
    LoadRecord();
}

void TfrmDrawRecord::LoadRecord()
{
    const std::vector<TDrawRecordRow> record = QueryDrawRecord(); // a failure leaves the grid as it was
    std::vector<TGridData> rows;
    rows.reserve(record.size());
    for (const TDrawRecordRow &r : record) {
        TGridData &cells = rows.emplace_back();
        int c = 0;
        for (const QString &cell : {r.time, r.kind, r.prizeTitle, r.drawNo, r.poolSize, r.names})
            cells.SetValue(c++, cell);
    }
    FVST->SetRows(std::move(rows));
    gbRecord->setTitle(QStringLiteral("抽奖记录 - 共 %1 条").arg(record.size()));
}

void TfrmDrawRecord::btnRefreshClick()
{
    LoadRecord();
}

void TfrmDrawRecord::btnExportClick()
{
    LoadRecord();
    ExportToTxt(*FVST, QStringLiteral("抽奖记录") +
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hhmmss")));
}
