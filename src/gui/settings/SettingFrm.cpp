/*
 * The "系统设置" dialog: it builds its controls in code at design positions scaled by D, fills them
 * from the settings file each time FormShow runs, and writes changes back as they are made. The
 * twenty display keys (background picture, both title areas and the draw area) are gathered by
 * SaveSetting and written together in one call, and each edit, font, size or colour change reaches
 * it through ContentChange once isSettintLoadDone is set. The screen, scaling, presenter-key and
 * phone options are written one key at a time through SaveShowSetting or cbbDrawScreenSelect.
 * After each successful write, lblMsg shows the time and displaySettingsChanged is emitted.
 * TColorBox is the colour list used by the three colour choices: named colours plus a dialog
 * entry, and it emits colorChanged only when the chosen colour moves. FKeptFonts holds font
 * families that are not installed, so that a save writes them back unchanged.
 */
#include "gui/settings/SettingFrm.h"

#include "core/common/Convert.h"
#include "core/common/DataFolder.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/SettingLogic.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/DrawWidgets.h"
#include "gui/widgets/FormHelper.h"
#include "gui/widgets/SearchFileHelper.h"
#include "gui/widgets/ShellHelper.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Packs red into the low byte, green into the next and blue into the third, and drops alpha. For
// example, QColor(255, 128, 0) gives 0x000080FF. A fully transparent colour becomes clNone
// instead.
TColor ToTColor(const QColor &color)
{
    if (color.alpha() == 0)
        return StringToColor(QStringLiteral("clNone"));
    return TColor(uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16));
}

// Draws a 22×14 icon to match the icon size the colour lists set. The colour fills the inside one
// pixel in from a dark frame, and a colour with zero alpha also gets a diagonal stroke.
QIcon Swatch(TColor value)
{
    QPixmap pixmap(22, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QColor color = ToQColor(value);
    painter.fillRect(1, 1, 20, 12, color);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawRect(0, 0, 21, 13);
    if (color.alpha() == 0) // clNone: no colour at all
        painter.drawLine(1, 12, 20, 1);
    return QIcon(pixmap);
}

// A control at a design position and width, with the height it asks for.
void Place(QWidget *w, int x, int y, int width)
{
    // Position and width go through D, but the height is taken from the widget's own sizeHint
    // unscaled.
    w->setGeometry(D(x), D(y), D(width), w->sizeHint().height());
}

QFontComboBox *MakeFontList(QWidget *parent, const char *name, int x, int y)
{
    // Every font list is 193 design units wide and starts without a selection, so LoadSetting
    // decides what it shows.
    auto *list = Named(new QFontComboBox(parent), name);
    list->setEditable(false);  // a list to choose from, as the size and colour lists
    list->setCurrentIndex(-1); // none until the settings are loaded
    Place(list, x, y, 193);
    return list;
}

QComboBox *MakeSizeList(QWidget *parent, const char *name, int x, int y)
{
    auto *list = Named(new QComboBox(parent), name);
    list->setMaxVisibleItems(16);
    Place(list, x, y, 64);
    return list;
}

TColorBox *MakeColorList(QWidget *parent, const char *name, int x, int y)
{
    // The name is passed to the TColorBox constructor, which sets the objectName itself, instead
    // of going through Named.
    auto *list = new TColorBox(QString::fromLatin1(name), parent);
    Place(list, x, y, 167);
    return list;
}

} // namespace

// --- Colour lists -------------------------------------------------------------------------------------

TColorBox::TColorBox(const QString &name, QWidget *parent) : QComboBox(parent)
{
    // Items are added before any connection exists, so building the list emits nothing to
    // IndexChanged or PickOtherColor.
    setObjectName(name);
    setMaxVisibleItems(20);
    setIconSize(QSize(22, 14));
    // Each listed colour is appended at count(), so the list keeps the order of ColorListEntries,
    // and the dialog entry comes after all of them.
    for (const TColorListEntry &entry : ColorListEntries())
        AddColor(StringToColor(entry.Text), entry.Caption, count());
    addItem(QStringLiteral("其他颜色…"));
    setCurrentIndex(-1);
    connect(this, &QComboBox::currentIndexChanged, this, &TColorBox::IndexChanged);
    // activated fires on every choice by the operator, even of the entry already shown, so
    // choosing "其他颜色…" again opens the dialog again.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index == OtherIndex())
            PickOtherColor();
    });
}

void TColorBox::AddColor(TColor color, const QString &text, int at)
{
    // The colour value is stored as qint32 item data; IndexOfColor and Color read it back from
    // there.
    insertItem(at, Swatch(color), text, QVariant::fromValue<qint32>(color));
}

int TColorBox::IndexOfColor(TColor color) const
{
    // Only entries below OtherIndex() are searched, so the dialog entry never matches a colour; -1
    // means the colour is not offered.
    for (int i = 0; i < OtherIndex(); ++i) {
        if (itemData(i).value<qint32>() == color)
            return i;
    }
    return -1;
}

// Text that StringToColor rejects clears the selection and returns false. LoadSetting ignores that
// result, so a stored colour it cannot read shows as no colour.
bool TColorBox::SelectColorText(const QString &text)
{
    TColor color = 0;
    try {
        color = StringToColor(text);
    } catch (const EConvertError &) {
        setCurrentIndex(-1);
        return false;
    }
    SelectColor(color);
    return true;
}

void TColorBox::SelectColor(TColor color)
{
    // A colour that is not listed is inserted at OtherIndex(), which pushes the dialog entry down
    // by one. Selecting the same colour later finds that inserted entry, so no duplicate appears.
    int index = IndexOfColor(color);
    if (index < 0) {
        // Not offered: an entry of its own, just above the dialog entry.
        index = OtherIndex();
        // Inserting at or before the selected row shifts currentIndex, which would emit
        // currentIndexChanged for a colour that did not change.
        const QSignalBlocker quiet(this); // the insertion moves no selected colour
        AddColor(color, OtherColorCaption(color), index);
    }
    setCurrentIndex(index);
}

bool TColorBox::HasColor() const
{
    // False when nothing is selected and when the dialog entry is selected; ColorValue relies on
    // this to fall back to another source.
    return currentIndex() >= 0 && currentIndex() != OtherIndex();
}

TColor TColorBox::Color() const
{
    // Without a colour this returns 0 and ColorText returns an empty string, so callers test
    // HasColor first.
    return HasColor() ? currentData().value<qint32>() : TColor(0);
}

QString TColorBox::ColorText() const
{
    return HasColor() ? ColorToString(Color()) : QString();
}

// Selecting the dialog entry emits nothing and leaves FLastIndex on the previous colour, which
// PickOtherColor then restores.
void TColorBox::IndexChanged(int index)
{
    // The dialog entry is no colour: the choice made in the colour dialog counts, or none.
    if (index == OtherIndex() && index >= 0)
        return;
    // Re-selecting FLastIndex, as PickOtherColor does when it restores the selection, is not a
    // change and emits nothing.
    if (index == FLastIndex)
        return;
    FLastIndex = index;
    Q_EMIT colorChanged();
}

void TColorBox::PickOtherColor()
{
    // The dialog opens on the colour last chosen, or on white when there was none.
    const bool had = FLastIndex >= 0;
    const QColor start = had ? ToQColor(itemData(FLastIndex).value<qint32>()) : QColor(Qt::white);
    {
        // Back to the colour that stays selected unless the dialog gives another.
        const QSignalBlocker quiet(this);
        // Leaves the dialog entry, so a cancelled dialog shows the previous colour, or an empty
        // box when FLastIndex is -1.
        setCurrentIndex(FLastIndex);
    }
    const QColor picked =
        QColorDialog::getColor(start, window(), QStringLiteral("选择颜色"), QColorDialog::DontUseNativeDialog);
    // A cancelled dialog returns an invalid colour and changes nothing. A picked colour goes
    // through SelectColor: it selects a matching list entry or inserts a new one, and IndexChanged
    // then emits colorChanged.
    if (picked.isValid())
        SelectColor(ToTColor(picked));
}

// --- The dialog ---------------------------------------------------------------------------------------

TfrmSetting::TfrmSetting(QWidget *parent)
    : TChildWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // The fixed height adds ShowGroupHeight and PhoneGroupHeight, the same amounts that shift the
    // phone group and the bottom row down. The dialog is not modal, so the other windows stay
    // usable while it is open.
    setObjectName(QStringLiteral("frmSetting"));
    setWindowTitle(QStringLiteral("系统设置"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 15));
    setFixedSize(D(678), D(572 + ShowGroupHeight + PhoneGroupHeight));
    setModal(false);
    // Must come before SetTabOrder and ConnectChanges, which use the control pointers it fills.
    CreateControls();
    SetTabOrder();
    ConnectChanges();
    edtMainTitle->setFocus();
}

// Groups stack down a 639-wide column at x 18: background at 8, main title at 104, subtitle at
// 251, draw area at 397, show at 493, then phone and the bottom row below it.
void TfrmSetting::CreateControls()
{
    grp4 = Named(new QGroupBox(QStringLiteral("背景图片"), this), "grp4");
    grp4->setGeometry(D(18), D(8), D(639), D(88));
    lbl15 = MakeLabel(grp4, "lbl15", QStringLiteral("背景图片:"), 21, 33);
    cbbBackgroundPicList = Named(new QComboBox(grp4), "cbbBackgroundPicList");
    cbbBackgroundPicList->setMaxVisibleItems(16);
    Place(cbbBackgroundPicList, 93, 28, 231);
    lblFileSize = MakeLabel(grp4, "lblFileSize", QStringLiteral("0 KB"), 328, 33);
    lblFileSize->resize(D(95), lblFileSize->height()); // room for "200 KB" and more
    SetRed(lblFileSize);
    btnRefreshBackgroundPicList =
        MakeButton(grp4, "btnRefreshBackgroundPicList", QStringLiteral("刷新图片列表"), 428, 27);
    btnOpenBackgroundFolder = MakeButton(grp4, "btnOpenBackgroundFolder", QStringLiteral("打开图片夹"), 532, 27);
    lblBglMsg = MakeLabel(
        grp4, "lblBglMsg",
        QStringLiteral("把图片放在【背景图片】文件夹下，图片不能大于 200 KB，否则程序会很占系统资源！"), 21, 62);
    SetRed(lblBglMsg);

    grpTitle = Named(new QGroupBox(QStringLiteral("主标题区"), this), "grpTitle");
    grpTitle->setGeometry(D(18), D(104), D(639), D(139));
    CreateTitleGroup(grpTitle, true);

    grp3 = Named(new QGroupBox(QStringLiteral("副标题区"), this), "grp3");
    grp3->setGeometry(D(18), D(251), D(639), D(139));
    CreateTitleGroup(grp3, false);

    CreateLuckyGroup();
    CreateShowGroup();
    CreatePhoneGroup();
    CreateBottomRow();
}

// The margin edits start at "0". ConnectChanges runs after this, so these setText calls save
// nothing.
void TfrmSetting::CreateTitleGroup(QGroupBox *group, bool main)
{
    // Both title groups share one layout; only the names and the title edit's font differ.
    auto *title = Named(new QLineEdit(group), main ? "edtMainTitle" : "edtSubTitle");
    title->setFont(PixelFont(QStringLiteral("Tahoma"), main ? 17 : 15, true));
    Place(title, 80, 27, 537);
    auto *font = MakeFontList(group, main ? "cbbMainTitleFont" : "cbbSubTitleFont", 80, 64);
    auto *size = MakeSizeList(group, main ? "cbbMainTitleFontSize" : "cbbSubTitleFontSize", 328, 64);
    auto *color = MakeColorList(group, main ? "clrbxMainTitleFontColor" : "clrbxSubTitleFontColor", 450, 64);

    struct TMargin {
        const char *label, *edit, *spinner;
        const QString caption;
        int labelX, editX;
    };
    // One row for each margin, top, bottom, left and right: control names, caption, and label and
    // edit x positions. The order of the rows sets which of labels, edits and spinners ends up in
    // which member below.
    const TMargin margins[] = {
        {main ? "lbl17" : "lbl22", main ? "edtMainTitleTop" : "edtSubTitleTop", main ? "ud1" : "ud5",
         QStringLiteral("上"), 117, 134},
        {main ? "lbl18" : "lbl23", main ? "edtMainTitleBottom" : "edtSubTitleBottom", main ? "ud2" : "ud6",
         QStringLiteral("下"), 251, 267},
        {main ? "lbl19" : "lbl24", main ? "edtMainTitleLeft" : "edtSubTitleLeft", main ? "ud3" : "ud7",
         QStringLiteral("左"), 386, 402},
        {main ? "lbl20" : "lbl25", main ? "edtMainTitleRight" : "edtSubTitleRight", main ? "ud4" : "ud8",
         QStringLiteral("右"), 519, 536},
    };
    QLabel *labels[4];
    TDigitEdit *edits[4];
    TUpDown *spinners[4];
    for (int i = 0; i < 4; ++i) {
        labels[i] = MakeLabel(group, margins[i].label, margins[i].caption, margins[i].labelX, 105);
        edits[i] = new TDigitEdit(QString::fromLatin1(margins[i].edit), group);
        edits[i]->setText(QStringLiteral("0"));
        Place(edits[i], margins[i].editX, 100, 64);
        // The spinner is built around its edit, one per margin.
        spinners[i] = new TUpDown(QString::fromLatin1(margins[i].spinner), edits[i], group);
    }

    // A title keeps one line: a pasted or typed line break becomes a blank in the edit itself, before the
    // change is saved.
    connect(title, &QLineEdit::textEdited, title, [title](const QString &text) {
        // textEdited fires only for typing and pasting, not for setText, so loaded text is not
        // rewritten here. setText moves the cursor to the end, which is why the cursor is put back
        // to the same position afterwards.
        if (const QString line = BreaksToBlanks(text); line != text) {
            const int cursor = title->cursorPosition();
            title->setText(line);
            title->setCursorPosition(cursor);
        }
    });

    // The shared code works on locals; here they are stored into the main-title or subtitle
    // members that the other methods use.
    if (main) {
        lbl1 = MakeLabel(group, "lbl1", QStringLiteral("主标题:"), 21, 33);
        lbl3 = MakeLabel(group, "lbl3", QStringLiteral("字体:"), 21, 69);
        lbl4 = MakeLabel(group, "lbl4", QStringLiteral("字号:"), 289, 69);
        lbl5 = MakeLabel(group, "lbl5", QStringLiteral("颜色:"), 411, 69);
        lbl16 = MakeLabel(group, "lbl16", QStringLiteral("区域内边距:"), 21, 105);
        edtMainTitle = title;
        cbbMainTitleFont = font;
        cbbMainTitleFontSize = size;
        clrbxMainTitleFontColor = color;
        lbl17 = labels[0], lbl18 = labels[1], lbl19 = labels[2], lbl20 = labels[3];
        edtMainTitleTop = edits[0], edtMainTitleBottom = edits[1], edtMainTitleLeft = edits[2],
        edtMainTitleRight = edits[3];
        ud1 = spinners[0], ud2 = spinners[1], ud3 = spinners[2], ud4 = spinners[3];
    } else {
        lbl2 = MakeLabel(group, "lbl2", QStringLiteral("副标题:"), 21, 33);
        lbl6 = MakeLabel(group, "lbl6", QStringLiteral("字体:"), 21, 69);
        lbl7 = MakeLabel(group, "lbl7", QStringLiteral("字号:"), 289, 69);
        lbl8 = MakeLabel(group, "lbl8", QStringLiteral("颜色:"), 411, 69);
        lbl21 = MakeLabel(group, "lbl21", QStringLiteral("区域内边距:"), 21, 105);
        edtSubTitle = title;
        cbbSubTitleFont = font;
        cbbSubTitleFontSize = size;
        clrbxSubTitleFontColor = color;
        lbl22 = labels[0], lbl23 = labels[1], lbl24 = labels[2], lbl25 = labels[3];
        edtSubTitleTop = edits[0], edtSubTitleBottom = edits[1], edtSubTitleLeft = edits[2],
        edtSubTitleRight = edits[3];
        ud5 = spinners[0], ud6 = spinners[1], ud7 = spinners[2], ud8 = spinners[3];
    }
}

void TfrmSetting::CreateLuckyGroup()
{
    grp1 = Named(new QGroupBox(QStringLiteral("抽奖显示区"), this), "grp1");
    grp1->setGeometry(D(18), D(397), D(639), D(89));
    lbl12 = MakeLabel(grp1, "lbl12", QStringLiteral("字体:"), 21, 41);
    cbbLuckyFont = MakeFontList(grp1, "cbbLuckyFont", 80, 36);
    lbl13 = MakeLabel(grp1, "lbl13", QStringLiteral("字号:"), 289, 41);
    cbbLuckyFontSize = MakeSizeList(grp1, "cbbLuckyFontSize", 328, 36);
    lbl14 = MakeLabel(grp1, "lbl14", QStringLiteral("颜色:"), 411, 41);
    clrbxLuckyFontColor = MakeColorList(grp1, "clrbxLuckyFontColor", 450, 36);
    lblFontNote = MakeLabel(grp1, "lblFontNote", QString(), 21, 66);
    lblFontNote->resize(D(600), lblFontNote->height());
    SetRed(lblFontNote);
    // Stays hidden until ShowFontNote finds a kept font family that is not installed.
    lblFontNote->hide();
}

void TfrmSetting::CreateShowGroup()
{
    grpShow = Named(new QGroupBox(QStringLiteral("放映"), this), "grpShow");
    grpShow->setGeometry(D(18), D(493), D(639), D(ShowGroupHeight - 7));
    lblDrawScreen = MakeLabel(grpShow, "lblDrawScreen", QStringLiteral("显示屏幕:"), 21, 41);
    cbbDrawScreen = Named(new QComboBox(grpShow), "cbbDrawScreen");
    Place(cbbDrawScreen, 100, 36, 220);
    chkScaleWithScreen = Named(new QCheckBox(QStringLiteral("随屏幕分辨率放大"), grpShow), "chkScaleWithScreen");
    chkScaleWithScreen->move(D(340), D(39));
    chkPresenterKeys = Named(new QCheckBox(QStringLiteral("翻页笔控制"), grpShow), "chkPresenterKeys");
    chkPresenterKeys->setToolTip(
        QStringLiteral("开启后，翻页笔的下一页（PageDown、→、↓、Enter）与空格键相同，上一页不起作用"));
    chkPresenterKeys->move(D(510), D(39));
}

void TfrmSetting::LoadShowSettings()
{
    // The blockers stop clearing, filling and checking from reaching the toggled handlers, which
    // would write each value straight back to the file.
    const QSignalBlocker quietScreens(cbbDrawScreen), quietScale(chkScaleWithScreen), quietKeys(chkPresenterKeys);
    cbbDrawScreen->clear();
    // "自动" has empty data, and each screen's data is its name, which is what gets stored under
    // KeyDrawScreen.
    cbbDrawScreen->addItem(QStringLiteral("自动"), QString());
    for (const QScreen *screen : QGuiApplication::screens())
        cbbDrawScreen->addItem(QStringLiteral("%1（%2×%3）")
                                   .arg(screen->name())
                                   .arg(screen->geometry().width())
                                   .arg(screen->geometry().height()),
                               screen->name());
    const QString chosen =
        ReadIniString(IniSettings::MainSection(), QString::fromLatin1(KeyDrawScreen), QString(), IniSettings::File());
    // findData returns -1 for a stored screen that is not connected now; std::max turns that into
    // 0, "自动". An empty stored value matches the data of "自动" directly.
    cbbDrawScreen->setCurrentIndex(std::max(0, cbbDrawScreen->findData(chosen)));
    auto flag = [](const char *key, bool def) {
        return ReadIniBool(IniSettings::MainSection(), QString::fromLatin1(key), def, IniSettings::File());
    };
    chkScaleWithScreen->setChecked(flag(KeyScaleWithScreen, ScaleWithScreenDefault));
    chkPresenterKeys->setChecked(flag(KeyPresenterKeys, PresenterKeysDefault));
}

// Despite its name, this writes any single key under the main section, including the phone keys.
// On failure only the error is shown: lblMsg keeps its text and no signal is emitted.
void TfrmSetting::SaveShowSetting(const char *key, const QString &value)
{
    if (!WriteIniString(IniSettings::MainSection(), QString::fromLatin1(key), value, IniSettings::File())) {
        ShowError(WriteFailedText(DataFolder::ProgramDir() + IniSettings::File()));
        return;
    }
    lblMsg->setText(SavedText(QTime::currentTime()));
    Q_EMIT displaySettingsChanged();
}

void TfrmSetting::cbbDrawScreenSelect()
{
    // A screen chosen is also the one last chosen: back on "自动" later, the draw screen stays there.
    const QString chosen = cbbDrawScreen->currentData().toString();
    // "自动" writes only the empty KeyDrawScreen. A real screen also writes KeyDrawScreenLast, and
    // both keys go in one call.
    TIniValues values{{QString::fromLatin1(KeyDrawScreen), chosen}};
    if (!chosen.isEmpty())
        values.emplace_back(QString::fromLatin1(KeyDrawScreenLast), chosen);
    if (!WriteIniStrings(IniSettings::MainSection(), values, IniSettings::File())) {
        ShowError(WriteFailedText(DataFolder::ProgramDir() + IniSettings::File()));
        return;
    }
    lblMsg->setText(SavedText(QTime::currentTime()));
    Q_EMIT displaySettingsChanged();
}

void TfrmSetting::CreatePhoneGroup()
{
    grpPhone = Named(new QGroupBox(QStringLiteral("手机互动"), this), "grpPhone");
    grpPhone->setGeometry(D(18), D(493 + ShowGroupHeight), D(639), D(PhoneGroupHeight - 7));
    chkPhoneServer = Named(new QCheckBox(QStringLiteral("开启手机签到"), grpPhone), "chkPhoneServer");
    chkPhoneServer->setToolTip(QStringLiteral("开启后，同一局域网内的手机扫描签到二维码即可签到"));
    chkPhoneServer->move(D(21), D(30));
    lblPhonePort = MakeLabel(grpPhone, "lblPhonePort", QStringLiteral("端口:"), 180, 33);
    // A port, not a margin: a plain edit taking at most five digits (the margin edits are the number edits).
    edtPhonePort = Named(new QLineEdit(grpPhone), "edtPhonePort");
    // The pattern only limits input to zero to five digits, so "" and "99999" get through;
    // SavePhonePort checks the range.
    edtPhonePort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edtPhonePort));
    Place(edtPhonePort, 222, 28, 70);
    lblPhoneAddress = MakeLabel(grpPhone, "lblPhoneAddress", QStringLiteral("监听地址:"), 310, 33);
    edtPhoneAddress = Named(new QLineEdit(grpPhone), "edtPhoneAddress");
    edtPhoneAddress->setPlaceholderText(QStringLiteral("留空：本机全部地址"));
    edtPhoneAddress->setMaxLength(64);
    Place(edtPhoneAddress, 390, 28, 227);
    chkDrawSignedInOnly = Named(new QCheckBox(QStringLiteral("只抽取已签到人员"), grpPhone), "chkDrawSignedInOnly");
    chkDrawSignedInOnly->move(D(21), D(60));
    chkPhoneOpenJoin = Named(new QCheckBox(QStringLiteral("名单外人员签到时加入名单"), grpPhone), "chkPhoneOpenJoin");
    chkPhoneOpenJoin->move(D(222), D(60));
}

void TfrmSetting::LoadPhoneSettings()
{
    // editingFinished is not emitted by setText, so only the three check boxes need blocking here.
    const QSignalBlocker quietServer(chkPhoneServer), quietOnly(chkDrawSignedInOnly), quietJoin(chkPhoneOpenJoin);
    auto flag = [](const char *key, bool def) {
        return ReadIniBool(IniSettings::MainSection(), QString::fromLatin1(key), def, IniSettings::File());
    };
    chkPhoneServer->setChecked(flag(KeyPhoneServer, PhoneServerDefault));
    chkDrawSignedInOnly->setChecked(flag(KeyDrawSignedInOnly, DrawSignedInOnlyDefault));
    chkPhoneOpenJoin->setChecked(flag(KeyPhoneOpenJoin, PhoneOpenJoinDefault));
    edtPhonePort->setText(QString::number(ReadIniInteger(IniSettings::MainSection(), QString::fromLatin1(KeyPhonePort),
                                                         PhonePortDefault, IniSettings::File())));
    edtPhoneAddress->setText(ReadIniString(IniSettings::MainSection(), QString::fromLatin1(KeyPhoneAddress), QString(),
                                           IniSettings::File()));
}

void TfrmSetting::ConnectPhoneChanges()
{
    const std::pair<QCheckBox *, const char *> flags[] = {{chkPhoneServer, KeyPhoneServer},
                                                          {chkDrawSignedInOnly, KeyDrawSignedInOnly},
                                                          {chkPhoneOpenJoin, KeyPhoneOpenJoin}};
    for (const auto &[box, key] : flags)
        connect(box, &QCheckBox::toggled, this, [this, key = key](bool on) {
            RunGuarded([this, key, on] { SaveShowSetting(key, on ? QStringLiteral("1") : QStringLiteral("0")); });
        });
    connect(edtPhonePort, &QLineEdit::editingFinished, this, [this] { RunGuarded([this] { SavePhonePort(); }); });
    connect(edtPhoneAddress, &QLineEdit::editingFinished, this, [this] { RunGuarded([this] { SavePhoneAddress(); }); });
}

void TfrmSetting::SavePhonePort()
{
    // The stored port is read first, so that invalid input can be replaced by the value that is
    // still in force.
    const QString saved = QString::number(ReadIniInteger(IniSettings::MainSection(), QString::fromLatin1(KeyPhonePort),
                                                         PhonePortDefault, IniSettings::File()));
    bool ok = false;
    const int port = edtPhonePort->text().toInt(&ok);
    // "70000" or an empty edit shows the range message and puts back the stored port. "08080"
    // parses to 8080 and is compared and written as "8080".
    if (!ok || port < 1 || port > 65535) {
        lblMsg->setText(QStringLiteral("端口须在 1 到 65535 之间"));
        edtPhonePort->setText(saved);
        return;
    }
    // editingFinished also fires when focus just leaves an unchanged edit, so a port equal to the
    // stored one is not written again.
    if (QString::number(port) != saved)
        SaveShowSetting(KeyPhonePort, QString::number(port));
}

void TfrmSetting::SavePhoneAddress()
{
    // The address is trimmed, then written only if it differs from the stored one and IniCanHold
    // accepts it; otherwise nothing happens and the edit keeps its text.
    const QString address = edtPhoneAddress->text().trimmed();
    if (address != ReadIniString(IniSettings::MainSection(), QString::fromLatin1(KeyPhoneAddress), QString(),
                                 IniSettings::File()) &&
        IniCanHold(address))
        SaveShowSetting(KeyPhoneAddress, address);
}

void TfrmSetting::CreateBottomRow()
{
    lblMsg = MakeLabel(this, "lblMsg", QString(), 17, 530 + ShowGroupHeight + PhoneGroupHeight);
    lblMsg->setFont(PixelFont(QStringLiteral("Tahoma"), 17));
    // The width of 440 − 17 − 8 = 415 design units ends the message 8 units before the Save button
    // at x 440; the height is one line of its 17 px font.
    lblMsg->resize(D(440 - 17 - 8), QFontMetrics(lblMsg->font()).height());
    SetRed(lblMsg);
    btnSave =
        MakeButton(this, "btnSave", QStringLiteral("应用"), 440, 523 + ShowGroupHeight + PhoneGroupHeight, 103, 32, 11);
    // Being the default button, Save is what Enter presses in the dialog.
    btnSave->setDefault(true);
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("关闭"), 554, 523 + ShowGroupHeight + PhoneGroupHeight,
                           103, 32, 2);
}

void TfrmSetting::SetTabOrder()
{
    const QWidget *order[] = {
        edtMainTitle,
        cbbMainTitleFont,
        cbbMainTitleFontSize,
        clrbxMainTitleFontColor,
        edtMainTitleTop,
        edtMainTitleBottom,
        edtMainTitleLeft,
        edtMainTitleRight,
        edtSubTitle,
        cbbSubTitleFont,
        cbbSubTitleFontSize,
        clrbxSubTitleFontColor,
        edtSubTitleTop,
        edtSubTitleBottom,
        edtSubTitleLeft,
        edtSubTitleRight,
        cbbLuckyFont,
        cbbLuckyFontSize,
        clrbxLuckyFontColor,
        cbbDrawScreen,
        chkScaleWithScreen,
        chkPresenterKeys,
        chkPhoneServer,
        edtPhonePort,
        edtPhoneAddress,
        chkDrawSignedInOnly,
        chkPhoneOpenJoin,
        btnSave,
        btnCancel,
        cbbBackgroundPicList,
        btnRefreshBackgroundPicList,
        btnOpenBackgroundFolder,
    };
    // Chains each control to the next. The background controls come last, after Cancel, although
    // they sit at the top of the window.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget *>(order[i - 1]), const_cast<QWidget *>(order[i]));
}

void TfrmSetting::ConnectChanges()
{
    // Every title, margin, font, size and colour change saves all display keys through
    // ContentChange, so typing saves at each keystroke once loading is done.
    auto change = [this] { RunGuarded([this] { ContentChange(); }); };
    for (QLineEdit *edit :
         {edtMainTitle, static_cast<QLineEdit *>(edtMainTitleTop), static_cast<QLineEdit *>(edtMainTitleBottom),
          static_cast<QLineEdit *>(edtMainTitleLeft), static_cast<QLineEdit *>(edtMainTitleRight), edtSubTitle,
          static_cast<QLineEdit *>(edtSubTitleTop), static_cast<QLineEdit *>(edtSubTitleBottom),
          static_cast<QLineEdit *>(edtSubTitleLeft), static_cast<QLineEdit *>(edtSubTitleRight)})
        connect(edit, &QLineEdit::textChanged, this, change);
    // A font the operator chooses replaces a kept family that is not installed (before the save it causes).
    for (QFontComboBox *list : {cbbMainTitleFont, cbbSubTitleFont, cbbLuckyFont}) {
        // This is connected before the change handler below, so Qt runs it first: the kept family
        // is erased before the save, which then writes the chosen font. The isSettintLoadDone test
        // stops LoadSetting's own setCurrentIndex calls from erasing the family it has just kept.
        connect(list, &QComboBox::currentIndexChanged, this, [this, list] {
            if (isSettintLoadDone && FKeptFonts.erase(list) > 0)
                ShowFontNote();
        });
    }
    for (QComboBox *list :
         {static_cast<QComboBox *>(cbbMainTitleFont), cbbMainTitleFontSize, static_cast<QComboBox *>(cbbSubTitleFont),
          cbbSubTitleFontSize, static_cast<QComboBox *>(cbbLuckyFont), cbbLuckyFontSize})
        connect(list, &QComboBox::currentIndexChanged, this, change);
    for (TColorBox *list : {clrbxMainTitleFontColor, clrbxSubTitleFontColor, clrbxLuckyFontColor})
        connect(list, &TColorBox::colorChanged, this, change);

    // The projector's settings are written on their own at each change, as the display keys are.
    connect(cbbDrawScreen, &QComboBox::activated, this, [this] { RunGuarded([this] { cbbDrawScreenSelect(); }); });
    connect(chkScaleWithScreen, &QCheckBox::toggled, this, [this](bool on) {
        RunGuarded([this, on] { SaveShowSetting(KeyScaleWithScreen, on ? QStringLiteral("1") : QStringLiteral("0")); });
    });
    connect(chkPresenterKeys, &QCheckBox::toggled, this, [this](bool on) {
        RunGuarded([this, on] { SaveShowSetting(KeyPresenterKeys, on ? QStringLiteral("1") : QStringLiteral("0")); });
    });
    ConnectPhoneChanges();
    connect(cbbBackgroundPicList, &QComboBox::activated, this,
            [this](int index) { RunGuarded([this, index] { cbbBackgroundPicListSelect(index); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnSaveClick(); }); });
    // Closing is the one action not wrapped in RunGuarded.
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnRefreshBackgroundPicList, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btnRefreshBackgroundPicListClick(); }); });
    connect(btnOpenBackgroundFolder, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btnOpenBackgroundFolderClick(); }); });
}

// The background list is filled before LoadSetting, so the stored picture can be selected in it;
// LoadSetting runs last and sets isSettintLoadDone at its end.
void TfrmSetting::FormShow()
{
    LoadShowSettings();
    LoadPhoneSettings();
    LoadBackgroundPicList();
    LoadSetting();
}

void TfrmSetting::LoadBackgroundPicList()
{
    const QString folder = DataFolder::ProgramDir() + QString::fromUtf8(DataFolder::BackgroundPicDir);
    // This loop walks from the end, so removing an item does not shift the indexes still to be
    // checked. With three items, item 2 is removed before item 1 is tested.
    LoadFileList(folder, cbbBackgroundPicList);
    // Only pictures the draw screen can show are offered: a file no reader takes would leave the screen
    // without its background.
    for (int i = cbbBackgroundPicList->count() - 1; i >= 0; --i) {
        if (!CanLoadPicture(folder + cbbBackgroundPicList->itemText(i)))
            cbbBackgroundPicList->removeItem(i);
    }
    // After a refresh nothing is selected. setCurrentIndex does not emit activated, so nothing is
    // saved by it.
    cbbBackgroundPicList->setCurrentIndex(-1);
}

qint64 TfrmSetting::GetPicSizeKB(const QString &fileName)
{
    // The leading :: calls the free function of the same name, not this member.
    return ::GetPicSizeKB(fileName);
}

namespace {

QStringList ListItems(const QComboBox *list)
{
    QStringList items;
    items.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

} // namespace

void TfrmSetting::SelectItemByText(QComboBox *list, const QString &text)
{
    // setCurrentIndex is called only when the index really changes, so an unchanged list emits no
    // currentIndexChanged.
    const int index = SelectIndexByText(ListItems(list), text, list->currentIndex());
    if (index != list->currentIndex())
        list->setCurrentIndex(index);
}

void TfrmSetting::LoadSetting()
{
    // Cleared first, so each setText and setCurrentIndex during the load leaves ContentChange
    // without saving.
    isSettintLoadDone = false;
    // The size lists are refilled and start on their first entry.
    for (QComboBox *sizes : {cbbMainTitleFontSize, cbbSubTitleFontSize, cbbLuckyFontSize}) {
        sizes->clear();
        sizes->addItems(FontSizeItems());
        sizes->setCurrentIndex(0);
    }

    int next = 0;
    // Each call reads the next TDisplayKeyId, so the calls below must follow the order of
    // DisplayKeys; the Q_ASSERT at the end checks only that all DisplayKeyCount keys were read.
    auto read = [&next] { return ReadDialogSetting(static_cast<TDisplayKeyId>(next++)); };
    FBackgroundPic = read();
    SelectItemByText(cbbBackgroundPicList, FBackgroundPic);
    // The size shown is that of the stored name, even when the list no longer offers that picture.
    lblFileSize->setText(PicSizeText(GetPicSizeKB(FBackgroundPic)));

    auto text = [&read](QString &field, QLineEdit *edit) {
        field = read();
        edit->setText(field);
    };
    auto item = [&read](QString &field, QComboBox *list) {
        field = read();
        SelectItemByText(list, field);
    };
    // A family that is not installed here (宋体 on Linux, say) shows as the family the screen really
    // draws it with, and is kept: a save writes it again until the operator chooses another font.
    FKeptFonts.clear();
    auto fontItem = [&read, this](QString &field, QComboBox *list) {
        field = read();
        // Clearing the placeholder and the selection first keeps a previous load's kept family
        // from showing through.
        list->setPlaceholderText(QString());
        list->setCurrentIndex(-1);
        SelectItemByText(list, field);
        // A family installed under several foundries is listed as "C059 [urw]": a stored "C059" (or the
        // family the screen draws with) is that entry.
        if (list->currentIndex() < 0)
            list->setCurrentIndex(FontEntryOfFamily(ListItems(list), field));
        // A stored family found in the list, or an empty stored value, is not kept.
        if (list->currentIndex() >= 0 || field.isEmpty())
            return;
        // For a stored "宋体" that is not installed, FKeptFonts keeps "宋体", and the list shows the
        // family QFontInfo reports for it: as that entry when the list has it, otherwise as the
        // placeholder with no selection.
        FKeptFonts[list] = field;
        // The family drawn with, as the list's entry or, where the list lacks it, as its empty text.
        const QString drawn = QFontInfo(QFont(field)).family();
        list->setPlaceholderText(drawn);
        list->setCurrentIndex(FontEntryOfFamily(ListItems(list), drawn));
    };
    auto color = [&read](QString &field, TColorBox *list) {
        field = read();
        list->SelectColorText(field);
    };
    text(FMainTitle, edtMainTitle);
    fontItem(FMainTitleFont, cbbMainTitleFont);
    item(FMainTitleFontSize, cbbMainTitleFontSize);
    color(FMainTitleFontColor, clrbxMainTitleFontColor);
    text(FMainTitleTop, edtMainTitleTop);
    text(FMainTitleBottom, edtMainTitleBottom);
    text(FMainTitleLeft, edtMainTitleLeft);
    text(FMainTitleRight, edtMainTitleRight);
    text(FSubTitle, edtSubTitle);
    fontItem(FSubTitleFont, cbbSubTitleFont);
    item(FSubTitleFontSize, cbbSubTitleFontSize);
    color(FSubTitleFontColor, clrbxSubTitleFontColor);
    text(FSubTitleTop, edtSubTitleTop);
    text(FSubTitleBottom, edtSubTitleBottom);
    text(FSubTitleLeft, edtSubTitleLeft);
    text(FSubTitleRight, edtSubTitleRight);
    fontItem(FLuckyFont, cbbLuckyFont);
    item(FLuckyFontSize, cbbLuckyFontSize);
    color(FLuckyFontColor, clrbxLuckyFontColor);
    // Runs after all three font lists are set, so the note and tooltips cover every kept family.
    ShowFontNote();
    Q_ASSERT(next == DisplayKeyCount);
    isSettintLoadDone = true;
}

QString TfrmSetting::FontValue(const QComboBox *list) const
{
    // A kept family wins over what the list shows; without one, an unselected list gives an empty
    // string.
    if (const auto kept = FKeptFonts.find(list); kept != FKeptFonts.end())
        return kept->second;
    return list->currentIndex() >= 0 ? list->currentText() : QString();
}

void TfrmSetting::ShowFontNote()
{
    QStringList missing;
    for (QFontComboBox *list : {cbbMainTitleFont, cbbSubTitleFont, cbbLuckyFont}) {
        const auto kept = FKeptFonts.find(list);
        if (kept == FKeptFonts.end()) {
            list->setToolTip(QString());
            continue;
        }
        const QString drawn = list->currentIndex() >= 0 ? list->currentText() : list->placeholderText();
        // The tooltip names the stored family and the one drawn, taken from the current entry or,
        // with no selection, from the placeholder.
        list->setToolTip(QStringLiteral("“%1”未安装，屏幕以“%2”显示；不更换字体时仍保存“%1”").arg(kept->second, drawn));
        // If the main title and the draw area both keep "宋体", the note names it once.
        if (!missing.contains(kept->second))
            missing << kept->second;
    }
    // The join puts "”、“" between names, so the quotation marks in the text enclose each family.
    lblFontNote->setVisible(!missing.isEmpty());
    lblFontNote->setText(
        missing.isEmpty()
            ? QString()
            : QStringLiteral("字体“%1”未安装，列表中显示的是屏幕实际使用的字体；不更换字体时仍保存原字体。")
                  .arg(missing.join(QStringLiteral("”、“"))));
}

QString TfrmSetting::ColorValue(const TColorBox *box, const QString &colorKey, const QString &loaded) const
{
    // The box's own colour comes first. Next is the colour FShownColor reports for the key, when
    // that callback is set and gives a valid colour. Last is the value loaded from the file.
    if (box->HasColor())
        return box->ColorText();
    if (const QColor shown = FShownColor ? FShownColor(colorKey) : QColor(); shown.isValid())
        return ColorToString(ToTColor(shown));
    return loaded;
}

void TfrmSetting::SaveSetting()
{
    // Kept so that a failure caught below puts back the message shown before this save.
    const QString previousMsg = lblMsg->text();
    try {
        FBackgroundPic = cbbBackgroundPicList->currentIndex() >= 0 ? cbbBackgroundPicList->currentText() : QString();
        const qint64 kb = GetPicSizeKB(FBackgroundPic);
        lblFileSize->setText(PicSizeText(kb));
        // A picture over MaxBackgroundKB stops the save before any field is taken or any key is
        // written.
        if (kb > MaxBackgroundKB) {
            ShowError(BackgroundTooLargeText);
            return;
        }

        // Titles pass through OneLineTitle and margins through Trim, so the stored text can differ
        // from the edit's text.
        FMainTitle = OneLineTitle(edtMainTitle->text());
        FMainTitleFont = FontValue(cbbMainTitleFont);
        FMainTitleFontSize = cbbMainTitleFontSize->currentText();
        FMainTitleFontColor =
            ColorValue(clrbxMainTitleFontColor, QStringLiteral("MainTitleFontColor"), FMainTitleFontColor);
        FMainTitleTop = Trim(edtMainTitleTop->text());
        FMainTitleBottom = Trim(edtMainTitleBottom->text());
        FMainTitleLeft = Trim(edtMainTitleLeft->text());
        FMainTitleRight = Trim(edtMainTitleRight->text());
        FSubTitle = OneLineTitle(edtSubTitle->text());
        FSubTitleFont = FontValue(cbbSubTitleFont);
        FSubTitleFontSize = cbbSubTitleFontSize->currentText();
        FSubTitleFontColor =
            ColorValue(clrbxSubTitleFontColor, QStringLiteral("SubTitleFontColor"), FSubTitleFontColor);
        FSubTitleTop = Trim(edtSubTitleTop->text());
        FSubTitleBottom = Trim(edtSubTitleBottom->text());
        FSubTitleLeft = Trim(edtSubTitleLeft->text());
        FSubTitleRight = Trim(edtSubTitleRight->text());
        FLuckyFont = FontValue(cbbLuckyFont);
        FLuckyFontSize = cbbLuckyFontSize->currentText();
        FLuckyFontColor = ColorValue(clrbxLuckyFontColor, QStringLiteral("LuckyFontColor"), FLuckyFontColor);

        // In the order of DisplayKeys.
        const QString *values[] = {
            &FBackgroundPic, &FMainTitle,        &FMainTitleFont,     &FMainTitleFontSize, &FMainTitleFontColor,
            &FMainTitleTop,  &FMainTitleBottom,  &FMainTitleLeft,     &FMainTitleRight,    &FSubTitle,
            &FSubTitleFont,  &FSubTitleFontSize, &FSubTitleFontColor, &FSubTitleTop,       &FSubTitleBottom,
            &FSubTitleLeft,  &FSubTitleRight,    &FLuckyFont,         &FLuckyFontSize,     &FLuckyFontColor,
        };
        static_assert(std::size(values) == std::size(DisplayKeys));
        // One atomic rewrite for the twenty keys: typing stays fluid on a slow disk, and a refused write
        // leaves the file and the screen as they were instead of showing what is not saved.
        TIniValues pairs;
        for (int i = 0; i < DisplayKeyCount; ++i) {
            // Checked for every value before writing anything, so one value the file cannot hold
            // leaves all twenty keys as they were.
            if (!IniCanHold(*values[i])) {
                ShowError(UnstorableValueText(*values[i]));
                return;
            }
            pairs.emplace_back(QString::fromLatin1(DisplayKeys[i].key), *values[i]);
        }
        if (!WriteIniStrings(IniSettings::MainSection(), pairs, IniSettings::File())) {
            ShowError(WriteFailedText(DataFolder::ProgramDir() + IniSettings::File()));
            return;
        }

        // The time and the signal come only after the write succeeds.
        lblMsg->setText(SavedText(QTime::currentTime()));
        Q_EMIT displaySettingsChanged();
    } catch (const std::exception &e) {
        lblMsg->setText(previousMsg);
        ShowError(FailureText(ExceptionTypeName(e), ExceptionText(e)));
    } catch (...) {
        lblMsg->setText(previousMsg);
        ShowError(FailureText(CurrentExceptionTypeName(), QString()));
    }
}

void TfrmSetting::ContentChange()
{
    // During LoadSetting the flag is false, so filling the controls never saves.
    if (isSettintLoadDone)
        SaveSetting();
}

void TfrmSetting::cbbBackgroundPicListSelect(int index)
{
    // The size is shown, and an oversized picture refused, before anything is saved; the list
    // still shows the refused picture. SaveSetting checks the size again using the current text.
    const qint64 kb = GetPicSizeKB(cbbBackgroundPicList->itemText(index));
    lblFileSize->setText(PicSizeText(kb));
    if (kb > MaxBackgroundKB) {
        ShowError(BackgroundTooLargeText);
        return;
    }
    // Because the picture list is a display key, choosing one saves all twenty keys.
    if (isSettintLoadDone)
        SaveSetting();
}

bool TfrmSetting::edtMainTitleTopKeyPress(QChar key)
{
    // Digits and backspace are accepted; any other character, such as 'a' or '-', returns false.
    return (key >= QChar('0') && key <= QChar('9')) || key == QChar('\b');
}

void TfrmSetting::btnSaveClick()
{
    // Applies the same save that each change already triggers, as one more write of the twenty
    // keys.
    SaveSetting();
}

void TfrmSetting::btnCancelClick()
{
    close();
}

void TfrmSetting::btnRefreshBackgroundPicListClick()
{
    LoadBackgroundPicList();
}

void TfrmSetting::btnOpenBackgroundFolderClick()
{
    // Opens the same folder that LoadBackgroundPicList reads the pictures from.
    OpenWithShell(DataFolder::ProgramDir() + QString::fromUtf8(DataFolder::BackgroundPicDir));
}
