/*
 * Shows the draw record in a read-only grid of seven columns and exports it or a certificate from
 * it. Showing the window, Refresh and Export each read the record again through LoadRecord, so the
 * grid never shows an older state than the last action. The certificate button takes the
 * commitment of the focused row when that row is a draw and hands it, with the screen's main
 * title, to CertificateFromRecord. It then writes the certificate as JSON and as HTML beside it,
 * each file written whole or not at all. Each button's handler runs inside RunGuarded.
 */
#include "gui/draw/DrawRecordFrm.h"

#include "core/data/DrawRecord.h"
#include "core/draw/Certificate.h"
#include "core/settings/SettingLogic.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/FormHelper.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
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
    btnCertificate = Named(new QPushButton(ButtonIcon(7), QStringLiteral("导出证书"), this), "btnCertificate");
    btnCertificate->setToolTip(QStringLiteral("选中一次抽奖时导出这一次的证书，否则导出整晚的证书"));
    for (QPushButton *b : {btnRefresh, btnExport, btnCertificate}) {
        b->setMinimumSize(D(103), D(32));
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    btnRefresh->setDefault(true);
    connect(btnRefresh, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnRefreshClick(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnExportClick(); }); });
    connect(btnCertificate, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCertificateClick(); }); });

    FVST = std::make_unique<TVirtualTreeAdapter>(vst, true);
    // The callback returns false for every cell, so no cell of the record can be edited.
    vst->OnEditing = [](int, int) { return false; };
    FVST->BeginUpdate();
    FVST->ClearColumns();
    // The column order must match the order in which LoadRecord fills the cells;
    // btnCertificateClick reads the kind from column 1 and the commitment from CommitmentColumn.
    FVST->AddColumn(QStringLiteral("时间"), 160, true);
    FVST->AddColumn(QStringLiteral("事项"), 150, true);
    FVST->AddColumn(QStringLiteral("奖项"), 110, true);
    FVST->AddColumn(QStringLiteral("轮次"), 50, true);
    FVST->AddColumn(QStringLiteral("候选人数"), 80, true);
    FVST->AddColumn(QStringLiteral("中奖名单或说明"), 400, true);
    FVST->AddColumn(QStringLiteral("校验码"), 200, true);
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
        // The index runs from 0 to 6 in the grid's column order, so a row's commitment always
        // lands in CommitmentColumn.
        for (const QString &cell : {r.time, r.kind, r.prizeTitle, r.drawNo, r.poolSize, r.names, r.commitment})
            cells.SetValue(c++, cell);
    }
    FVST->SetRows(std::move(rows));
    // The count is that of the rows just read, so 12 entries give the title "抽奖记录 - 共 12 条".
    gbRecord->setTitle(QStringLiteral("抽奖记录 - 共 %1 条").arg(record.size()));
}

void TfrmDrawRecord::btnRefreshClick()
{
    LoadRecord();
}

void TfrmDrawRecord::btnExportClick()
{
    // Reloading first makes the exported file hold the current record rather than what the grid
    // showed before.
    LoadRecord();
    ExportToTxt(*FVST, QStringLiteral("抽奖记录") +
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hhmmss")));
}

namespace {

// The index of the 校验码 column, the seventh added in the constructor.
constexpr int CommitmentColumn = 6;

// Written whole or not at all: a failed write leaves an earlier file as it was.
bool WriteWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // The && chain stops at the first failure, and the temporary file of a QSaveFile that was
    // never committed is discarded, so a short write never reaches the path.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

void TfrmDrawRecord::btnCertificateClick()
{
    // The focused stop alone; without one, or on an entry that is no stop, the whole evening.
    const int row = FVST->FocusedRow();
    // FocusedRow gives a negative row when nothing is focused; that row, or a row whose kind is
    // not RecordKind::Draw, leaves the commitment empty, which asks for the whole evening.
    const QString commitment =
        row >= 0 && FVST->GetCell(1, row) == RecordKind::Draw ? FVST->GetCell(CommitmentColumn, row) : QString();
    TCertificate certificate;
    QString why;
    if (!CertificateFromRecord(commitment, ReadScreenSetting(TDisplayKeyId::MainTitle), &certificate, &why)) {
        ShowError(why);
        return;
    }
    const QString json = AskSaveFileName(
        QStringLiteral("抽奖证书(*.json)"), QStringLiteral("json"),
        QStringLiteral("抽奖证书") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hhmmss")));
    // An empty name means the dialog was cancelled, and nothing is written.
    if (json.isEmpty())
        return;
    const QFileInfo info(json);
    // The HTML file takes the JSON file's folder and base name, so "/x/证书.json" gives
    // "/x/证书.html".
    const QString html = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".html");
    // The JSON file is written first; the HTML write is attempted only once the JSON file has been
    // committed.
    if (!WriteWhole(json, CertificateJson(certificate)) || !WriteWhole(html, CertificateHtml(certificate).toUtf8())) {
        ShowError(QStringLiteral("无法写入证书 %1").arg(json));
        return;
    }
    // The message puts the count of stops and each of the two paths on lines of their own.
    ShowInfo(QStringLiteral("已导出 %1 次抽奖的证书：\r%2\r%3").arg(certificate.stops.size()).arg(json, html));
}
