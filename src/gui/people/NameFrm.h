#pragma once
// The window "设置名单": the participants in a grid, edited in place, searched, exported; it opens the
// paste import and the number generator, which reload it after storing.

#include "gui/widgets/uVirtualTreeHelper.h"

#include "gui/widgets/ChildWindow.h"

#include <QHash>

#include <memory>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TfrmCreateNum;
class TfrmNameImport;
struct TNameInfo;

class TfrmName : public TChildWindow {
    Q_OBJECT
public:
    explicit TfrmName(QWidget *parent = nullptr);
    ~TfrmName() override;

    // The two windows the buttons "导入名单" and "生成号码" show.
    void SetHelperWindows(TfrmNameImport *frmNameImport, TfrmCreateNum *frmCreateNum);

    // Reloads the grid with all participants (false) or with the winners only (true).
    void ShowNameList(bool AIsLucky);

    // Each showing starts with the full list.
    void FormShow() override;

    // Event handlers, public so the draw screen and tests can run them as a click would.
    void vstClick();
    void vstNewText(int row, int column, const QString &text);
    void btnSearchClick();
    void btnAllNameClick();
    void btnLuckyClick();
    void btnAddClick();
    void btnDeleteClick();
    void btnCleanClick();
    void btnCleanAllLuckyClick();
    void btnAutoCreateClick();
    void btnImportClick();
    void btnExportAllClick();
    void btnExportLuckyClick();
    // The selected winners of the winners view are voided after a confirmation: prize cleared, marked
    // absent; their places are drawn again.
    void btnVoidClick();
    // The selected participants marked absent may be drawn again.
    void btnRestoreAbsentClick();
    // The selected participants are left out of every draw ("不参加抽奖"), or take part again.
    void btnLeaveOutClick();
    void btnTakePartClick();
    // The sign-in record is emptied after a confirmation, copied first and written in the record.
    void btnCleanSignInClick();

    std::unique_ptr<TVirtualTreeAdapter> FVST;

Q_SIGNALS:
    // Winners were voided (or absent participants restored): what the draw plans has changed.
    void winnersChanged();
    // A group or a "不参加抽奖" mark changed: who may be drawn has changed.
    void drawPoolChanged();

private:
    // Controls, named as documented; tests find them by that objectName.
    QGroupBox *gbName;
    TGridView *vst;
    QGroupBox *gbOperation;
    QPushButton *btnSearch, *btnAllName, *btnLucky, *btnAdd, *btnDelete, *btnClean, *btnCleanAllLucky, *btnAutoCreate,
        *btnImport, *btnExportAll, *btnExportLucky;
    // Under the grid: voiding winners, restoring the absent, clearing the sign-ins.
    QPushButton *btnVoid, *btnRestoreAbsent, *btnCleanSignIn;
    // Under the grid: the group filter, the "不参加抽奖" marks and their count, and the work number and group
    // columns (shown by themselves once anybody has one).
    QComboBox *cbbGroupFilter;
    QPushButton *btnLeaveOut, *btnTakePart;
    QLabel *lblLeftOut;
    QCheckBox *chkShowInfo;

    void FormCreate();
    void InitColumns();
    void CreateInfoControls(QBoxLayout *layout);
    // The group filter's choices and the count of the marked, after a reload; the column visibility.
    void ShowInfoState(const QHash<qint64, TNameInfo> &infos);
    // An edit of a work number or a group cell.
    void InfoNewText(int row, int column, const QString &text);
    void SetLeftOutOfSelected(bool leftOut);
    void Export(bool AIsLucky, const QString &prefix);
    // Fills the sign-in column of the rows about to be shown with the time each signed in; how many did.
    static int MarkSignIns(std::vector<TGridData> &rows);
    // The grid rows the operator selected, in display order.
    std::vector<int> SelectedRows() const;

    bool FShowingLucky = false; // the view the grid shows

    TfrmNameImport *FNameImport = nullptr;
    quint64 FListSerial = 0; // counts the reloads; a newer one supersedes one still reading
    TfrmCreateNum *FCreateNum = nullptr;
};
