#pragma once
// The window "自动生成号码": stores every number of a range as a participant, zero-padded to a width,
// between an optional prefix and suffix, leaving out numbers that contain a digit string and texts
// already stored. It is created once at start, shown modally from the participant list, and only
// hidden when closed.

#include "core/people/NameLogic.h"
#include "gui/widgets/DigitEdit.h"

#include "gui/widgets/ChildWindow.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmCreateNum : public TChildWindow {
    Q_OBJECT
public:
    explicit TfrmCreateNum(QWidget *parent = nullptr);

    // Handlers, public so the program's tests can drive them as the operator does. The change handlers
    // raise EConvertError for a field that holds no integer.
    void edtStartNumChange();
    void edtFixLongChange();
    void chkRemoveStrClick();
    void btnOKClick();
    void btnCancelClick();

    // True while a run stores numbers (it lets messages run between them).
    bool Generating() const { return FGenerating; }

public Q_SLOTS:
    // While a run stores numbers the window stays open: there is no way to cancel a run.
    void done(int result) override;

Q_SIGNALS:
    // A run stored participants (or tried to): the participant list reloads.
    void namesStored();

private:
    // Controls, named as documented; tests find them by that objectName.
    QGroupBox *grp1;
    QLabel *lblStartNum, *lblEndNum, *lblPrefix, *lblSuffix, *lblFixLong;
    TDigitEdit *edtStartNum, *edtEndNum, *edtRemoveStr, *edtFixLong;
    TUpDown *udStartNum, *udEndNum, *udFixLong;
    QLineEdit *edtPrefix, *edtSuffix;
    QCheckBox *chkRemoveStr;
    QLabel *lblPreview, *lblPreviewData;
    QLabel *lblSave, *lblSaveCount, *lblRepeat, *lblRepeatCount, *lblRemove, *lblRemoveCount;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    void CreateControls();
    void RefreshPreview();
    void ShowCounts();

    TNumberCounts FCounts;
    bool FGenerating = false;
    bool FStopRequested = false; // set by 取消, Esc or closing while a run stores numbers
};
