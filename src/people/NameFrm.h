#pragma once
// The window "设置名单": the participants in a grid, edited in place, searched, exported; it opens the
// paste import and the number generator, which reload it after storing.

#include <QDialog>

class TfrmCreateNum;
class TfrmNameImport;

class TfrmName : public QDialog {
    Q_OBJECT
public:
    explicit TfrmName(QWidget *parent = nullptr);
    ~TfrmName() override;

    // The two windows the buttons "导入名单" and "生成号码" show.
    void SetHelperWindows(TfrmNameImport *frmNameImport, TfrmCreateNum *frmCreateNum);

    // Reloads the grid with all participants (false) or with the winners only (true).
    void ShowNameList(bool AIsLucky);
    // The winners export: reloads the winners view and asks where to save it.
    void btnExportLuckyClick();
};
