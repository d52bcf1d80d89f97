// The draw screen's look from the settings file: background, both titles and the rolling names' font.

#include "gui/draw/MainFrm.h"

#include "core/common/DataFolder.h"
#include "core/settings/IniHelper.h"
#include "core/settings/SettingLogic.h"
#include "gui/widgets/DrawWidgets.h"

#include <QFileInfo>
#include <QScreen>

#include <cstdlib>

namespace {

using K = TDisplayKeyId;

// A size the screen takes when the stored one is no positive number.
int DefaultPoints(TDisplayKeyId id)
{
    return std::atoi(DisplayKey(id).screenDefault);
}

// Text, font and colour in this order; the colour conversion raises for a text that is no colour, and
// then the label keeps its old place.
void ApplyTitle(TDrawLabel *label, const QString &text, const QString &family, int points, int defaultPoints,
                const QString &color, bool bold)
{
    label->setText(text);
    QFont font(family);
    font.setPointSize(points > 0 ? points : defaultPoints);
    font.setBold(bold);
    label->setTextFont(font);
    label->setTextColor(ToQColor(StringToColor(color)));
}

} // namespace

void TFrmMain::InitSetting()
{
    const int screenWidth = screen() ? screen()->geometry().width() : width();

    FBackgroundPic = ReadScreenSetting(K::BackgroundPic);
    const QString background = FDir + QString::fromUtf8(DataFolder::BackgroundPicDir) + FBackgroundPic;
    if (QFileInfo(background).isFile())
        imgBg->setPicture(LoadPicture(background));

    FMainTitle = ReadScreenSetting(K::MainTitle);
    FMainTitleTop = ReadScreenNumber(K::MainTitleTop);
    FMainTitleBottom = ReadScreenNumber(K::MainTitleBottom);
    FMainTitleLeft = ReadScreenNumber(K::MainTitleLeft);
    FMainTitleRight = ReadScreenNumber(K::MainTitleRight);
    FMainTitleFont = ReadScreenSetting(K::MainTitleFont);
    FMainTitleFontSize = ReadScreenNumber(K::MainTitleFontSize);
    FMainTitleFontColor = ReadScreenSetting(K::MainTitleFontColor);
    ApplyTitle(lblMainTitle, FMainTitle, FMainTitleFont, FMainTitleFontSize, DefaultPoints(K::MainTitleFontSize),
               FMainTitleFontColor, true);
    lblMainTitle->move(TitleLeft(screenWidth, lblMainTitle->width(), FMainTitleLeft, FMainTitleRight),
                       TitleTop(FMainTitleTop, 65, FMainTitleBottom));
    lblMainTitle->show();

    FSubTitle = ReadScreenSetting(K::SubTitle);
    FSubTitleFont = ReadScreenSetting(K::SubTitleFont);
    FSubTitleFontSize = ReadScreenNumber(K::SubTitleFontSize);
    FSubTitleFontColor = ReadScreenSetting(K::SubTitleFontColor);
    FSubTitleTop = ReadScreenNumber(K::SubTitleTop);
    FSubTitleBottom = ReadScreenNumber(K::SubTitleBottom);
    FSubTitleLeft = ReadScreenNumber(K::SubTitleLeft);
    FSubTitleRight = ReadScreenNumber(K::SubTitleRight);
    ApplyTitle(lblSubTitle, FSubTitle, FSubTitleFont, FSubTitleFontSize, DefaultPoints(K::SubTitleFontSize),
               FSubTitleFontColor, true);
    lblSubTitle->move(TitleLeft(screenWidth, lblSubTitle->width(), FSubTitleLeft, FSubTitleRight),
                      TitleTop(FSubTitleTop, 123, FSubTitleBottom));
    lblSubTitle->show();

    FLuckyFont = ReadScreenSetting(K::LuckyFont);
    FLuckyFontSize = ReadScreenNumber(K::LuckyFontSize);
    FLuckyFontColor = ReadScreenSetting(K::LuckyFontColor);
    QFont luckyFont(FLuckyFont);
    luckyFont.setPointSize(FLuckyFontSize > 0 ? FLuckyFontSize : DefaultPoints(K::LuckyFontSize));
    lblLucky->setTextFont(luckyFont);
    lblLucky->setTextColor(ToQColor(StringToColor(FLuckyFontColor)));
    lblLucky->move(CentredLeftRoundedUp(screenWidth, lblLucky->width()), lblLucky->y());
    lblLucky->show();

    FSession->SetNotAllowRepeat(ReadIniBool(IniSettings::MainSection(), QString::fromLatin1(KeyNotAllowRepeat),
                                            NotAllowRepeatDefault, IniSettings::File()));
}
