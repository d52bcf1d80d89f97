#pragma once
// Every key of the settings file's section Main with its defaults, in one place. Where the draw screen
// and a window fall back to different values while a key is missing, both stand here side by side.

#include <iterator>

// --- The twenty display keys ---------------------------------------------------------------------------

// One display key: the value the draw screen uses while it is missing, and the value the settings
// dialog shows then (it shows fonts of the operator's system and the sizes its lists offer).
struct TDisplayKey {
    const char *key;
    const char *screenDefault;
    const char *dialogDefault;
};

// The display keys, in the order the dialog loads and writes them.
enum class TDisplayKeyId {
    BackgroundPic,
    MainTitle,
    MainTitleFont,
    MainTitleFontSize,
    MainTitleFontColor,
    MainTitleTop,
    MainTitleBottom,
    MainTitleLeft,
    MainTitleRight,
    SubTitle,
    SubTitleFont,
    SubTitleFontSize,
    SubTitleFontColor,
    SubTitleTop,
    SubTitleBottom,
    SubTitleLeft,
    SubTitleRight,
    LuckyFont,
    LuckyFontSize,
    LuckyFontColor,
};

inline constexpr TDisplayKey DisplayKeys[] = {
    // key                  screen          dialog
    {"BackgroundPic", "", ""},
    {"MainTitle", "澜岳抽奖软件", "澜岳抽奖软件"},
    {"MainTitleFont", "Tahoma", "宋体"},
    {"MainTitleFontSize", "35", "30"},
    {"MainTitleFontColor", "clWhite", "clWhite"},
    {"MainTitleTop", "0", "0"},
    {"MainTitleBottom", "0", "0"},
    {"MainTitleLeft", "0", "0"},
    {"MainTitleRight", "0", "0"},
    {"SubTitle", "抽奖仪式", "抽奖仪式"},
    {"SubTitleFont", "Tahoma", "宋体"},
    {"SubTitleFontSize", "25", "25"},
    {"SubTitleFontColor", "clYellow", "clYellow"},
    {"SubTitleTop", "0", "0"},
    {"SubTitleBottom", "0", "0"},
    {"SubTitleLeft", "0", "0"},
    {"SubTitleRight", "0", "0"},
    {"LuckyFont", "Tahoma", "宋体"},
    {"LuckyFontSize", "35", "30"},
    {"LuckyFontColor", "clYellow", "clYellow"},
};
inline constexpr int DisplayKeyCount = int(std::size(DisplayKeys));
static_assert(DisplayKeyCount == int(TDisplayKeyId::LuckyFontColor) + 1);

inline constexpr const TDisplayKey &DisplayKey(TDisplayKeyId id)
{
    return DisplayKeys[static_cast<int>(id)];
}

// --- The draw options ------------------------------------------------------------------------------------

// The drawing order: "asc" starts with the prize at the top of the list, "desc" with the one at the
// bottom. While the key is missing the draw screen draws "asc", and the prize window shows "desc".
inline constexpr const char *KeyPrizeSort = "PrizeSort";
inline constexpr const char *PrizeSortAsc = "asc";
inline constexpr const char *PrizeSortDesc = "desc";
inline constexpr const char *PrizeSortScreenDefault = PrizeSortAsc;
inline constexpr const char *PrizeSortWindowDefault = PrizeSortDesc;
// A new program folder's settings file gets "asc", so the window and the draw agree from the start.

// A participant wins at most once.
inline constexpr const char *KeyNotAllowRepeat = "NotAllowRepeat";
inline constexpr bool NotAllowRepeatDefault = true;
// The draw screen hides the prize's name and picture.
inline constexpr const char *KeyHidePrizeNameAndPic = "HidePrizeNameAndPic";
inline constexpr bool HidePrizeNameAndPicDefault = true;

// --- The projector ---------------------------------------------------------------------------------------

// The draw screen's layout grows with a screen taller than 1080 lines ("1"), or keeps its pixel sizes.
inline constexpr const char *KeyScaleWithScreen = "ScaleWithScreen";
inline constexpr bool ScaleWithScreenDefault = true;
// A presentation clicker drives the draw: PageDown, Right, Down and Enter act as Space.
inline constexpr const char *KeyPresenterKeys = "PresenterKeys";
inline constexpr bool PresenterKeysDefault = false;
// The screen the draw screen goes full screen on, by name; empty: chosen automatically. The screen it
// was last on is remembered for that choice.
inline constexpr const char *KeyDrawScreen = "DrawScreen";
inline constexpr const char *KeyDrawScreenLast = "DrawScreenLast";

// --- Phones in the hall ----------------------------------------------------------------------------------

// The server inside the program that phones on the venue's network reach; off unless the operator turns
// it on, and then it listens only where these say.
inline constexpr const char *KeyPhoneServer = "PhoneServer";
inline constexpr bool PhoneServerDefault = false;
inline constexpr const char *KeyPhonePort = "PhonePort";
inline constexpr int PhonePortDefault = 8686;
// The address to listen on; empty: every address of the machine, loopback included.
inline constexpr const char *KeyPhoneAddress = "PhoneAddress";
// The draw takes only the participants who signed in ("只抽取已签到人员").
inline constexpr const char *KeyDrawSignedInOnly = "DrawSignedInOnly";
inline constexpr bool DrawSignedInOnlyDefault = false;
// A name not on the list joins as a new participant when it signs in.
inline constexpr const char *KeyPhoneOpenJoin = "PhoneOpenJoin";
inline constexpr bool PhoneOpenJoinDefault = false;
