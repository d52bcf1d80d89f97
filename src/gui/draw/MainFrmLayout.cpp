// The draw screen's look from the settings file: background, both titles and the rolling names' font.

#include "gui/draw/MainFrm.h"

#include "core/common/DataFolder.h"
#include "core/settings/IniHelper.h"
#include "core/settings/SettingLogic.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/DrawWidgets.h"
#include "gui/widgets/FormHelper.h"

#include <QFileInfo>
#include <QScreen>

#include <cstdlib>

namespace {

using K = TDisplayKeyId;

// A size the screen takes when the stored one is no positive number; a stored size is kept within what
// a screen can show (a size of 100000 would draw every name as empty boxes).
int Points(int stored, TDisplayKeyId id)
{
    return stored > 0 ? qBound(6, stored, 400) : std::atoi(DisplayKey(id).screenDefault);
}

} // namespace

// Each step that cannot use its setting falls back to that setting's default and goes on: the titles,
// the names and the repeat rule are always applied, whatever one bad value or picture does.
QColor TFrmMain::SettingColor(TDisplayKeyId id, const QString &stored, QStringList &problems) const
{
    try {
        return ToQColor(StringToColor(stored));
    } catch (const std::exception &) {
        problems << QStringLiteral("“%1”不是可用的颜色（%2），已使用默认颜色。")
                        .arg(stored, QString::fromLatin1(DisplayKey(id).key));
        return ToQColor(StringToColor(QString::fromLatin1(DisplayKey(id).screenDefault)));
    }
}

void TFrmMain::ApplyTitle(TDrawLabel *label, const QString &text, const QString &family, int points,
                          const QColor &color) const
{
    label->setText(text);
    QFont font(family);
    font.setPointSizeF(points * FScreenScale);
    font.setBold(true);
    label->setTextFont(font);
    label->setTextColor(color);
}

double TFrmMain::ScreenScaleFor(int screenHeight, bool scaleWithScreen)
{
    return scaleWithScreen && screenHeight > 1080 ? screenHeight / 1080.0 : 1.0;
}

int TFrmMain::Z(int designPixels) const
{
    return qRound(D(designPixels) * FScreenScale);
}

void TFrmMain::ApplyScreenScale()
{
    const bool on = ReadIniBool(IniSettings::MainSection(), QString::fromLatin1(KeyScaleWithScreen),
                                ScaleWithScreenDefault, IniSettings::File());
    FScreenScale = ScreenScaleFor(screen() ? screen()->geometry().height() : height(), on);
    const auto font = [this](const char *family, int designPixels) {
        QFont f(QString::fromLatin1(family));
        f.setPixelSize(Z(designPixels));
        return f;
    };
    lblPrizeTitle->setTextFont(font("Tekton Pro", 23));
    // The prize info stands at the right edge: its lines start at the label's left and a long prize name
    // wraps within the documented width, so it stays on the screen.
    lblPrizeTitle->setWrapWidth(Z(316), true);
    imgPrizePic->resize(Z(325), Z(268));
    lblCurrentPrize->setTextFont(font("Tahoma", 22));
    lblTime->setTextFont(font("Tahoma", 20));
    lblTips->setTextFont(font("Tahoma", 20));
    lblProof->setTextFont(font("Tahoma", 20));
    // The rule is read from the back of the hall: larger than the status line, below the titles' size.
    lblRule->setTextFont(font("Tahoma", 30));
    PlaceElements();
}

void TFrmMain::InitSetting()
{
    FPresenterKeys = ReadIniBool(IniSettings::MainSection(), QString::fromLatin1(KeyPresenterKeys),
                                 PresenterKeysDefault, IniSettings::File());
    MoveToChosenScreen();
    ApplyScreenScale();
    const int screenWidth = screen() ? screen()->geometry().width() : width();
    const auto z = [this](int pixels) { return qRound(pixels * FScreenScale); };
    QStringList problems;

    FSession->SetNotAllowRepeat(ReadIniBool(IniSettings::MainSection(), QString::fromLatin1(KeyNotAllowRepeat),
                                            NotAllowRepeatDefault, IniSettings::File()));
    ApplyPhoneSettings();

    FBackgroundPic = ReadScreenSetting(K::BackgroundPic);
    const QString background = FDir + QString::fromUtf8(DataFolder::BackgroundPicDir) + FBackgroundPic;
    if (QFileInfo(background).isFile()) {
        try {
            imgBg->setPicture(LoadPicture(background));
        } catch (const std::exception &e) {
            problems << QString::fromUtf8(e.what()) + QStringLiteral("，已使用默认背景。");
            imgBg->setPicture(QPixmap(QStringLiteral(":/images/background.jpg")));
        }
    }

    FMainTitle = ReadScreenSetting(K::MainTitle);
    FMainTitleTop = ReadScreenNumber(K::MainTitleTop);
    FMainTitleBottom = ReadScreenNumber(K::MainTitleBottom);
    FMainTitleLeft = ReadScreenNumber(K::MainTitleLeft);
    FMainTitleRight = ReadScreenNumber(K::MainTitleRight);
    FMainTitleFont = ReadScreenSetting(K::MainTitleFont);
    FMainTitleFontSize = ReadScreenNumber(K::MainTitleFontSize);
    FMainTitleFontColor = ReadScreenSetting(K::MainTitleFontColor);
    ApplyTitle(lblMainTitle, FMainTitle, FMainTitleFont, Points(FMainTitleFontSize, K::MainTitleFontSize),
               SettingColor(K::MainTitleFontColor, FMainTitleFontColor, problems));
    lblMainTitle->move(TitleLeft(screenWidth, lblMainTitle->width(), z(FMainTitleLeft), z(FMainTitleRight)),
                       TitleTop(z(FMainTitleTop), z(65), z(FMainTitleBottom)));
    lblMainTitle->show();

    FSubTitle = ReadScreenSetting(K::SubTitle);
    FSubTitleFont = ReadScreenSetting(K::SubTitleFont);
    FSubTitleFontSize = ReadScreenNumber(K::SubTitleFontSize);
    FSubTitleFontColor = ReadScreenSetting(K::SubTitleFontColor);
    FSubTitleTop = ReadScreenNumber(K::SubTitleTop);
    FSubTitleBottom = ReadScreenNumber(K::SubTitleBottom);
    FSubTitleLeft = ReadScreenNumber(K::SubTitleLeft);
    FSubTitleRight = ReadScreenNumber(K::SubTitleRight);
    ApplyTitle(lblSubTitle, FSubTitle, FSubTitleFont, Points(FSubTitleFontSize, K::SubTitleFontSize),
               SettingColor(K::SubTitleFontColor, FSubTitleFontColor, problems));
    lblSubTitle->move(TitleLeft(screenWidth, lblSubTitle->width(), z(FSubTitleLeft), z(FSubTitleRight)),
                      TitleTop(z(FSubTitleTop), z(123), z(FSubTitleBottom)));
    lblSubTitle->show();

    FLuckyFont = ReadScreenSetting(K::LuckyFont);
    FLuckyFontSize = ReadScreenNumber(K::LuckyFontSize);
    FLuckyFontColor = ReadScreenSetting(K::LuckyFontColor);
    QFont luckyFont(FLuckyFont);
    luckyFont.setPointSizeF(Points(FLuckyFontSize, K::LuckyFontSize) * FScreenScale);
    lblLucky->setTextFont(luckyFont);
    lblLucky->setTextColor(SettingColor(K::LuckyFontColor, FLuckyFontColor, problems));
    lblLucky->move(CentredLeftRoundedUp(screenWidth, lblLucky->width()), lblLucky->y());
    lblLucky->show();

    // Reported once each while the program runs: the settings dialog applies the settings at every change.
    QStringList fresh;
    for (const QString &problem : std::as_const(problems)) {
        if (!FSettingsReported.contains(problem)) {
            FSettingsReported.insert(problem);
            fresh << problem;
        }
    }
    if (!fresh.isEmpty())
        ShowError(fresh.join(QLatin1Char('\r')));
}
