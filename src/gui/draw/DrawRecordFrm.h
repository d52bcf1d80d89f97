#pragma once
// The window "抽奖记录": the record of the evening, newest first (every stop with its prize, draw number,
// pool size, names and commitment; restarts, clearings, voidings and restores), exported like the other
// lists, and the certificate of one stop (the focused one) or of the whole evening.

#include "gui/widgets/ChildWindow.h"
#include "gui/widgets/uVirtualTreeHelper.h"

#include <memory>

class QGroupBox;
class QPushButton;

class TfrmDrawRecord : public TChildWindow {
    Q_OBJECT
public:
    explicit TfrmDrawRecord(QWidget *parent = nullptr);
    ~TfrmDrawRecord() override;

    // Each showing reads the record again.
    void FormShow() override;
    void LoadRecord();
    void btnRefreshClick();
    void btnExportClick();
    void btnCertificateClick();

    std::unique_ptr<TVirtualTreeAdapter> FVST;

private:
    QGroupBox *gbRecord;
    TGridView *vst;
    QPushButton *btnRefresh, *btnExport, *btnCertificate;
};
