// Which screen the draw screen takes and where the other windows open, with one, two and three
// screens, a chosen screen, the one remembered, and a screen unplugged.

#include "core/settings/SettingLogic.h"

#include <gtest/gtest.h>

TEST(ScreenChoice, TheDrawScreenTakesTheChosenTheLastOrAScreenBesideThePrimary)
{
    const QStringList one{"eDP-1"}, two{"eDP-1", "HDMI-1"}, three{"DP-2", "eDP-1", "HDMI-1"};
    struct Case {
        const char *what;
        QStringList screens;
        int primary;
        const char *chosen;
        const char *last;
        int expected;
    };
    const Case cases[] = {
        {"no screen", {}, 0, "", "", -1},
        {"one screen", one, 0, "", "", 0},
        {"one screen, the chosen one unplugged", one, 0, "HDMI-1", "HDMI-1", 0},
        {"two, automatic: the projector beside the laptop", two, 0, "", "", 1},
        {"two, the laptop chosen", two, 0, "eDP-1", "HDMI-1", 0},
        {"two, automatic: where it was last", two, 0, "", "eDP-1", 0},
        {"two, the remembered one unplugged and another in", two, 0, "", "DP-9", 1},
        {"three, the primary in the middle", three, 1, "", "", 0},
        {"three, the chosen one", three, 1, "HDMI-1", "DP-2", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DrawScreenIndex(c.screens, c.primary, QString::fromLatin1(c.chosen), QString::fromLatin1(c.last)),
                  c.expected);
    }
}

TEST(ScreenChoice, TheOtherWindowsOpenWhereTheDrawScreenIsNot)
{
    EXPECT_EQ(OperatorScreenIndex(1, 0, 0), -1); // one screen: over the draw screen, as always
    EXPECT_EQ(OperatorScreenIndex(2, 0, 1), 0);  // the draw on the projector: the laptop
    EXPECT_EQ(OperatorScreenIndex(2, 0, 0), 1);  // the draw on the primary: the other
    EXPECT_EQ(OperatorScreenIndex(3, 1, 0), 1);
}
