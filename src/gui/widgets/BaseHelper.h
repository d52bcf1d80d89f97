#pragma once
// Message boxes with fixed captions, behind a seam that tests answer without a window, and the guard
// that shows an error raised by an event handler instead of letting it unwind through Qt's event loop.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

inline const QString SoftName = QStringLiteral("澜岳抽奖软件");

void ShowMessage(const QString &text); // plain box: the text and an OK button
void ShowInfo(const QString &text);    // "完成"
void ShowError(const QString &text);   // "错误"
bool ShowConfirm(const QString &text); // "确认": true exactly for Yes
// The same, with No as the button Enter presses: for going on after something failed.
bool ShowConfirmDefaultNo(const QString &text);

// Writes <desktop>/澜岳抽奖软件 V2018.desktop for the running executable, replacing an older one.
// Without a desktop folder, or when writing fails, nothing happens.
void CreateDesktopShortcut();
// The file name of the launcher: the product name, a blank, the short version and ".desktop".
QString DesktopShortcutFileName();
// The Exec value that runs the program at this path, quoted and escaped as desktop entries require.
QString DesktopEntryExec(const QString &program);

// The save-file dialog: the chosen path, or an empty text when the operator cancelled. `filter` is the
// dialog's filter ("txt文件(*.txt)"); `defaultSuffix` ("txt") is appended to a name typed without one.
// With several filters ("a(*.txt);;b(*.xlsx)") a name typed without extension takes the chosen filter's.
QString AskSaveFileName(const QString &filter, const QString &defaultSuffix, const QString &proposedName);
// The open-file dialog: the chosen existing file, or an empty text when the operator cancelled.
QString AskOpenFileName(const QString &title, const QString &filter);
// The one-line input dialog: true and the typed text for OK, false for Cancel.
bool AskText(const QString &title, const QString &prompt, QString &text);
// The choice from a list: true and the index of the item chosen (starting at `index`) for OK, false for
// Cancel. Under the seam the next queued input names the item by its text (none queued, or no such item:
// cancelled).
bool AskItem(const QString &title, const QString &prompt, const QStringList &items, int &index);

// While names roll, a command that would change what the draw draws from (of one prize, by its id, or
// of any when empty) is refused: the error box says why and this answers true.
bool RefusedWhileRolling(const QString &prizeId = QString());

// Before a clearing: copies the database into Data/备份/. When the copy fails, the operator is asked
// whether to go on without it (No unless Yes is chosen); false means the clearing must not go on.
bool BackedUpBeforeClearing();

// Runs an event handler's work; an exception ends it and is shown in the error box.
void RunGuarded(const std::function<void()> &work);

// Sends the engine's error texts of ExecuteSQL to the plain message box.
void InstallSqlErrorDisplay();

// The seam: while capturing, no box or dialog opens; each one is recorded (for the two dialogs: the title
// or filter as caption, the proposed name or prompt as text; the open dialog its filter as text). A
// confirmation takes the next queued answer (No when none is queued); the save and open dialogs the next
// queued file name and the input dialog the next queued text (cancelled when none is queued).
namespace DialogSeam {
enum class TKind { Message, Info, Error, Confirm, SaveFile, Input, OpenFile };
struct TShown {
    TKind kind;
    QString caption;
    QString text;
};
void SetCapturing(bool on);
bool Capturing();
void SetNextAnswer(bool yes);
void SetNextFileName(const QString &path); // an empty path cancels
// The open dialog is the real one (not answered) until this is set back, even while capturing.
void SetRealOpenDialog(bool on);
void SetNextInput(const QString &text);
const std::vector<TShown> &Shown();
QStringList ShownTexts(TKind kind); // the texts of what was shown of one kind, in order
void ClearShown();
// Runs while each box is up, as the events a real modal box lets through would (the pointer leaving a
// label, a timer); cleared with the capturing.
void SetWhileShown(std::function<void(const TShown &)> work);
} // namespace DialogSeam
