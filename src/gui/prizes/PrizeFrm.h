#pragma once
// The window "设置奖项". It is created once at start and shown from the draw screen's menu: the prize list
// in drawing-list order with add, edit, delete, move and clear commands, and the three draw options of
// the settings file.

#include "gui/widgets/ChildWindow.h"
#include "gui/widgets/uVirtualTreeHelper.h"

#include <QTimer>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TfrmPrizeEdit;

// Refills a prize grid with every prize in drawing-list order, nine cells a row.
void LoadPrizeList(TVirtualTreeAdapter &A);

class TFrmPrize : public TChildWindow {
    Q_OBJECT
public:
    explicit TFrmPrize(QWidget *parent = nullptr);
    ~TFrmPrize() override;

    // The editor that "增加" and "修改" show.
    void SetPrizeEditor(TfrmPrizeEdit *frmPrizeEdit);

    std::unique_ptr<TVirtualTreeAdapter> FVST; // the prize grid's adapter; the editor refills it

    // Operations and handlers, public so the program's tests can drive them as the operator does.
    void InitColumns();
    void LoadOptions();
    void cbbPrizeSortChange();
    void chkNotAllowRepeatClick();
    void chkHidePrizeNameAndPicClick();
    void btnRefreshClick();
    void btnAddClick();
    void btnEditClick();
    void vstDblClick();
    void btnDeleteClick();
    void btnMoveUpClick();
    void btnMoveDownClick();
    void btnCleanLuckyClick();
    void btnCleanAllClick();
    void tmrAutoHideTimer();

Q_SIGNALS:
    // A prize was added, changed, deleted or moved: a draw waiting for Space plans again.
    void prizesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Controls, named as documented; tests find them by that objectName.
    QLabel *lbl2;
    QComboBox *cbbPrizeSort;
    QCheckBox *chkHidePrizeNameAndPic;
    QCheckBox *chkNotAllowRepeat;
    QPushButton *btnCleanLucky;
    QPushButton *btnCleanAll;
    QLabel *lbl1;
    TGridView *vst;
    QLabel *lblMsg;
    QPushButton *btnRefresh;
    QPushButton *btnAdd;
    QPushButton *btnEdit;
    QPushButton *btnDelete;
    QPushButton *btnMoveUp;
    QPushButton *btnMoveDown;
    QTimer *tmrAutoHide;

    void CreateControls();
    void SetTabOrder();
    void ConnectEvents();
    void PlaceControls();
    // Writes one option; a file that cannot be written is reported instead of losing the change quietly.
    void StoreOption(bool written);
    void ShowMsg(const QString &text, bool autoHide);

    TfrmPrizeEdit *FFrmPrizeEdit = nullptr;
};
