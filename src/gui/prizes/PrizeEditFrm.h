#pragma once
// The window "编辑奖项": the modal editor of one prize, in add or edit mode. It is created once at start
// and shown from the prize list, whose grid it refills after every save.

#include "core/data/LuckyHelper.h"
#include "core/data/PrizeRule.h"
#include "gui/widgets/ChildWindow.h"

#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDigitEdit;
class TUpDown;

// A count as the editor takes it: the digits 0 to 9 only, at least one, with a value up to 2147483647
// (leading zeros allowed). Anything else, the empty text included, has no value.
std::optional<int> CountValue(const QString &text);

// The plan preview of a total and a per-draw count: the text for the preview label and the message for
// the message label (empty when the counts are sound).
struct TPrizePlanText {
    QString plan;
    QString message;
};
TPrizePlanText PrizePlanText(const QString &allNum, const QString &perNum);

class TfrmPrizeEdit : public TChildWindow {
    Q_OBJECT
public:
    enum class TMode { Add, Edit };

    explicit TfrmPrizeEdit(QWidget *parent = nullptr);

    // The mode shows as the save button's caption: "增加" or "修改".
    void SetMode(TMode mode);
    TMode Mode() const { return FMode; }

    // How many names the draw screen shows whole in one draw: a prize taking more per draw is saved with
    // a warning naming that figure. Unset: no warning.
    void SetShownWholeSource(std::function<int()> source) { FShownWhole = std::move(source); }

    // Fills the fields from a prize of the list; nothing without one.
    void InitData(const TPrizeRow *prize);

    // Handlers, public so the program's tests can drive them as the operator does.
    void FormClose();
    void btnSaveClick();
    void btnCancelClick();
    void btnOpenPicFolderClick();
    void btnRefreshPicListClick();
    void cbbPicNameChange();
    void edtAllNumChange();

    // Collects the input into the fields below; false, with a message and the focus on the faulty edit,
    // when the input is refused.
    bool CheckData();

    // The fields as CheckData collected them, ready for a statement. Fid is the prize loaded last (0
    // until one was), shown in the hidden label lblID.
    qint64 Fid = 0;
    QString FTitle;
    int FAllNum = 0;
    int FPerNum = 0;
    QString FPrizeTitle;
    QString FPicName; // empty for no picture
    int FSort = 0;
    TPrizeRule FRule; // who may win it

Q_SIGNALS:
    // A prize was added or changed; the prize list reloads.
    void prizesChanged();

protected:
    void showEvent(QShowEvent *event) override;
    // After a save: the warning when a draw takes more names than the screen shows whole.
    void WarnIfNotShownWhole();
    std::function<int()> FShownWhole;
    void hideEvent(QHideEvent *event) override;

private:
    // Controls, named as documented; tests find them by that objectName.
    QLabel *imgPrize;
    QLabel *lbl1, *lbl2, *lbl4, *lbl6, *lbl7, *lbl9;
    QLineEdit *edtTitle;
    TDigitEdit *edtAllNum;
    TUpDown *ud1;
    TDigitEdit *edtPerNum;
    TUpDown *ud2;
    QLineEdit *edtPrizeTitle;
    QComboBox *cbbPicName;
    QPushButton *btnOpenPicFolder;
    QPushButton *btnRefreshPicList;
    QLabel *lblID;
    QLabel *lblPrizeTimes;
    QFrame *bvl1;
    QLabel *lblMsg;
    QPushButton *btnSave;
    QPushButton *btnCancel;
    // Who may win the prize: everyone, only the groups ticked, or everyone but them.
    QLabel *lbl10;
    QComboBox *cbbRange;
    QListWidget *lstGroups;

    void CreateControls();
    void SetTabOrder();
    void ConnectEvents();
    void LoadPicList();
    void ShowPicture(const QString &picName);
    void ClearData();
    void AddPrize();
    void EditPrize();
    void ShowPrizeTimes();
    // The groups present (and those of the rule, present or not), ticked as the rule says.
    void LoadGroups(const TPrizeRule &rule);
    void cbbRangeChange();

    TMode FMode = TMode::Add;
};
