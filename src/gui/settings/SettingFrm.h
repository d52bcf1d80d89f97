#pragma once
// The window "系统设置": a live editor of the draw screen's look. Once it has loaded, every change of a
// field writes all twenty display keys to the settings file and applies them to the draw screen behind
// it. It is created once at start, with the draw screen as parent, and reloads at every showing.

#include "core/settings/IniHelper.h"
#include "gui/widgets/ChildWindow.h"
#include "gui/widgets/DigitEdit.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <map>

class QCheckBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

// A colour drop-down list: every named colour of the settings file with a swatch and a Chinese caption
// (the settings file keeps the name), other colours as entries of their own ("自定义 #RRGGBB"), and a
// last entry that opens the colour dialog.
class TColorBox : public QComboBox {
    Q_OBJECT
public:
    TColorBox(const QString &name, QWidget *parent);

    // Selects the colour a settings text denotes, adding an entry for a colour without a name. A text
    // that is no colour selects nothing and answers false.
    bool SelectColorText(const QString &text);
    void SelectColor(TColor color);
    // False while nothing is selected.
    bool HasColor() const;
    TColor Color() const;
    // The colour's settings text: its name, else the "$" form; empty while nothing is selected.
    QString ColorText() const;
    int OtherIndex() const { return count() - 1; }
    // The last entry: the colour dialog, starting from the current colour. Cancelling changes nothing.
    void PickOtherColor();

Q_SIGNALS:
    // The selected colour changed (by the operator or the program); not while the dialog entry is up.
    void colorChanged();

private:
    void IndexChanged(int index);
    int IndexOfColor(TColor color) const;
    void AddColor(TColor color, const QString &text, int at);

    int FLastIndex = -1;
};

class TfrmSetting : public TChildWindow {
    Q_OBJECT
public:
    explicit TfrmSetting(QWidget *parent = nullptr);

    // Where a colour list that shows no colour takes the colour the draw screen shows now, by the
    // colour's key; an invalid colour (or no source) keeps the text last loaded.
    using TShownColorSource = std::function<QColor(const QString &colorKey)>;
    void SetShownColorSource(TShownColorSource source) { FShownColor = std::move(source); }

    // Operations and handlers, public so the program's tests can drive them as the operator does.
    void LoadBackgroundPicList();
    void LoadSetting();
    void SaveSetting();
    static qint64 GetPicSizeKB(const QString &fileName);
    static void SelectItemByText(QComboBox *list, const QString &text);
    void FormShow() override;
    void ContentChange();
    void cbbBackgroundPicListSelect(int index);
    // Whether a character typed into a margin edit gets in: the digits 0 to 9 and backspace.
    static bool edtMainTitleTopKeyPress(QChar key);
    void btnSaveClick();
    void btnCancelClick();
    void btnRefreshBackgroundPicListClick();
    void btnOpenBackgroundFolderClick();

    bool SettingLoadDone() const { return isSettintLoadDone; }

Q_SIGNALS:
    // Every successful save: the draw screen applies the settings again.
    void displaySettingsChanged();

private:
    // Controls, named as documented; tests find them by that objectName.
    QGroupBox *grp4;
    QLabel *lbl15;
    QComboBox *cbbBackgroundPicList;
    QLabel *lblFileSize;
    QPushButton *btnRefreshBackgroundPicList;
    QPushButton *btnOpenBackgroundFolder;
    QLabel *lblBglMsg;

    QGroupBox *grpTitle;
    QLabel *lbl1, *lbl3, *lbl4, *lbl5, *lbl16, *lbl17, *lbl18, *lbl19, *lbl20;
    QLineEdit *edtMainTitle;
    QFontComboBox *cbbMainTitleFont;
    QComboBox *cbbMainTitleFontSize;
    TColorBox *clrbxMainTitleFontColor;
    TDigitEdit *edtMainTitleTop, *edtMainTitleBottom, *edtMainTitleLeft, *edtMainTitleRight;
    TUpDown *ud1, *ud2, *ud3, *ud4;

    QGroupBox *grp3;
    QLabel *lbl2, *lbl6, *lbl7, *lbl8, *lbl21, *lbl22, *lbl23, *lbl24, *lbl25;
    QLineEdit *edtSubTitle;
    QFontComboBox *cbbSubTitleFont;
    QComboBox *cbbSubTitleFontSize;
    TColorBox *clrbxSubTitleFontColor;
    TDigitEdit *edtSubTitleTop, *edtSubTitleBottom, *edtSubTitleLeft, *edtSubTitleRight;
    TUpDown *ud5, *ud6, *ud7, *ud8;

    QGroupBox *grp1;
    QLabel *lbl12, *lbl13, *lbl14;
    QLabel *lblFontNote; // says which stored families are not installed here and shown as another
    QFontComboBox *cbbLuckyFont;
    QComboBox *cbbLuckyFontSize;
    TColorBox *clrbxLuckyFontColor;
    QGroupBox *grpShow;
    QLabel *lblDrawScreen;
    QComboBox *cbbDrawScreen;
    QCheckBox *chkScaleWithScreen, *chkPresenterKeys;
    static constexpr int ShowGroupHeight = 96;
    QGroupBox *grpPhone;
    QCheckBox *chkPhoneServer, *chkDrawSignedInOnly, *chkPhoneOpenJoin;
    QLabel *lblPhonePort, *lblPhoneAddress;
    QLineEdit *edtPhonePort, *edtPhoneAddress;
    static constexpr int PhoneGroupHeight = 96;

    QLabel *lblMsg;
    QPushButton *btnSave;
    QPushButton *btnCancel;

    void CreateControls();
    void CreateTitleGroup(QGroupBox *group, bool main);
    void CreateLuckyGroup();
    // The projector: the draw screen's screen, its scaling and the clicker (settings of their own, beside
    // the twenty display keys).
    void CreateShowGroup();
    void LoadShowSettings();
    void SaveShowSetting(const char *key, const QString &value);
    void cbbDrawScreenSelect();
    // Phones in the hall: the server, where it listens, and the sign-in's part in the draw.
    void CreatePhoneGroup();
    void LoadPhoneSettings();
    void ConnectPhoneChanges();
    void SavePhonePort();
    void SavePhoneAddress();
    void CreateBottomRow();
    void SetTabOrder();
    void ConnectChanges();
    // The text a colour list stands for: its colour, or, while it shows none (a stored text that is no
    // colour), the colour the draw screen shows now, so the screen keeps it.
    QString ColorValue(const TColorBox *box, const QString &colorKey, const QString &loaded) const;

    TShownColorSource FShownColor;
    // Stored families that are not installed here (宋体 from a settings file written elsewhere), by their
    // list: the list shows the family the screen draws with instead, and a save keeps the stored family
    // until the operator chooses a font in that list.
    std::map<const QComboBox *, QString> FKeptFonts;
    QString FontValue(const QComboBox *list) const;
    void ShowFontNote();

    bool isSettintLoadDone = false;
    QString FBackgroundPic;
    QString FMainTitle, FMainTitleFont, FMainTitleFontSize, FMainTitleFontColor;
    QString FMainTitleTop, FMainTitleBottom, FMainTitleLeft, FMainTitleRight;
    QString FSubTitle, FSubTitleFont, FSubTitleFontSize, FSubTitleFontColor;
    QString FSubTitleTop, FSubTitleBottom, FSubTitleLeft, FSubTitleRight;
    QString FLuckyFont, FLuckyFontSize, FLuckyFontColor;
};
