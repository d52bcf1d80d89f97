// The draw screen's look from the settings file: background, both titles and the rolling names' font.

#include "gui/draw/MainFrm.h"

#include "core/common/DataFolder.h"
#include "gui/widgets/DrawWidgets.h"
#include "core/settings/IniHelper.h"

#include <QFileInfo>
#include <QScreen>

namespace {

QString ReadText(const char *key, const QString &def)
{
    return ReadIniString(IniSettings::MainSection(), QString::fromLatin1(key), def, IniSettings::File());
}

int ReadNumber(const char *key, int def)
{
    return ReadIniInteger(IniSettings::MainSection(), QString::fromLatin1(key), def, IniSettings::File());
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

    FBackgroundPic = ReadText("BackgroundPic", QString());
    const QString background = FDir + QString::fromUtf8(DataFolder::BackgroundPicDir) + FBackgroundPic;
    if (QFileInfo(background).isFile())
        imgBg->setPicture(LoadPicture(background));

    FMainTitle = ReadText("MainTitle", QStringLiteral("澜岳抽奖软件"));
    FMainTitleTop = ReadNumber("MainTitleTop", 0);
    FMainTitleBottom = ReadNumber("MainTitleBottom", 0);
    FMainTitleLeft = ReadNumber("MainTitleLeft", 0);
    FMainTitleRight = ReadNumber("MainTitleRight", 0);
    FMainTitleFont = ReadText("MainTitleFont", QStringLiteral("Tahoma"));
    FMainTitleFontSize = ReadNumber("MainTitleFontSize", 35);
    FMainTitleFontColor = ReadText("MainTitleFontColor", QStringLiteral("clWhite"));
    ApplyTitle(lblMainTitle, FMainTitle, FMainTitleFont, FMainTitleFontSize, 35, FMainTitleFontColor, true);
    lblMainTitle->move(TitleLeft(screenWidth, lblMainTitle->width(), FMainTitleLeft, FMainTitleRight),
                       TitleTop(FMainTitleTop, 65, FMainTitleBottom));
    lblMainTitle->show();

    FSubTitle = ReadText("SubTitle", QStringLiteral("抽奖仪式"));
    FSubTitleFont = ReadText("SubTitleFont", QStringLiteral("Tahoma"));
    FSubTitleFontSize = ReadNumber("SubTitleFontSize", 25);
    FSubTitleFontColor = ReadText("SubTitleFontColor", QStringLiteral("clYellow"));
    FSubTitleTop = ReadNumber("SubTitleTop", 0);
    FSubTitleBottom = ReadNumber("SubTitleBottom", 0);
    FSubTitleLeft = ReadNumber("SubTitleLeft", 0);
    FSubTitleRight = ReadNumber("SubTitleRight", 0);
    ApplyTitle(lblSubTitle, FSubTitle, FSubTitleFont, FSubTitleFontSize, 25, FSubTitleFontColor, true);
    lblSubTitle->move(TitleLeft(screenWidth, lblSubTitle->width(), FSubTitleLeft, FSubTitleRight),
                      TitleTop(FSubTitleTop, 123, FSubTitleBottom));
    lblSubTitle->show();

    FLuckyFont = ReadText("LuckyFont", QStringLiteral("Tahoma"));
    FLuckyFontSize = ReadNumber("LuckyFontSize", 35);
    FLuckyFontColor = ReadText("LuckyFontColor", QStringLiteral("clYellow"));
    QFont luckyFont(FLuckyFont);
    luckyFont.setPointSize(FLuckyFontSize > 0 ? FLuckyFontSize : 35);
    lblLucky->setTextFont(luckyFont);
    lblLucky->setTextColor(ToQColor(StringToColor(FLuckyFontColor)));
    lblLucky->move(CentredLeftRoundedUp(screenWidth, lblLucky->width()), lblLucky->y());
    lblLucky->show();

    FNotAllowRepeat =
        ReadIniBool(IniSettings::MainSection(), QStringLiteral("NotAllowRepeat"), true, IniSettings::File());
}
