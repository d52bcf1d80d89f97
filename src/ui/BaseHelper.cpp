/*
 * Sends the four message functions through one routine that either opens a modal box or, while the
 * dialog seam captures, records the call and answers it without any window. The seam is a single
 * static state shared by every caller. SetCapturing resets its queued replies and its record,
 * SetNextAnswer queues confirmation replies that are used first in, first out, and Shown reads
 * back what was recorded. RunGuarded turns a thrown exception into an error box.
 */
#include "ui/BaseHelper.h"

#include "common/Convert.h"
#include "data/SqliteHelper.h"

#include <QApplication>
#include <QMessageBox>

#include <deque>

namespace {

// While capturing is set, Box records each call in shown and takes each confirmation reply from
// the front of answers.
struct TSeamState {
    bool capturing = false;
    std::deque<bool> answers;
    std::vector<DialogSeam::TShown> shown;
};

// A function-local static is built on first use and shared by every caller in the process.
TSeamState &Seam()
{
    static TSeamState state;
    return state;
}

QMessageBox::StandardButton Box(DialogSeam::TKind kind, const QString &caption, const QString &text)
{
    if (Seam().capturing) {
        Seam().shown.push_back({kind, caption, text});
        // Only a confirmation takes a reply; the other kinds report Ok, as if they had been
        // dismissed.
        if (kind != DialogSeam::TKind::Confirm)
            return QMessageBox::Ok;
        // With no queued answer, a confirmation reads as No, so a question the test did not plan
        // for is declined.
        bool yes = false;
        if (!Seam().answers.empty()) {
            yes = Seam().answers.front();
            Seam().answers.pop_front();
        }
        return yes ? QMessageBox::Yes : QMessageBox::No;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case DialogSeam::TKind::Message: break;
    case DialogSeam::TKind::Info: icon = QMessageBox::Information; break;
    case DialogSeam::TKind::Error: icon = QMessageBox::Critical; break;
    case DialogSeam::TKind::Confirm:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    }
    // The engine's texts break lines with a lone CR.
    QString shownText = text;
    // CRLF is replaced first, so "a\r\nb" becomes "a\nb" and not "a\n\nb".
    shownText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    // The active window is the parent, so the box sits over whichever window asked.
    QMessageBox box(icon, caption, shownText, buttons, QApplication::activeWindow());
    if (kind == DialogSeam::TKind::Confirm)
        box.setDefaultButton(QMessageBox::Yes);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void ShowMessage(const QString &text)
{
    Box(DialogSeam::TKind::Message, SoftName, text);
}

void ShowInfo(const QString &text)
{
    Box(DialogSeam::TKind::Info, QStringLiteral("完成"), text);
}

void ShowError(const QString &text)
{
    Box(DialogSeam::TKind::Error, QStringLiteral("错误"), text);
}

bool ShowConfirm(const QString &text)
{
    // Any result other than Yes counts as declined.
    return Box(DialogSeam::TKind::Confirm, QStringLiteral("确认"), text) == QMessageBox::Yes;
}

void RunGuarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        // Exceptions from work stop here: a standard exception shows its text, and anything else
        // shows a fixed unknown-error message.
        ShowError(ExceptionText(e));
    } catch (...) {
        ShowError(QStringLiteral("未知错误"));
    }
}

void InstallSqlErrorDisplay()
{
    // SQL errors then appear as plain messages under the program's caption.
    SetSqlErrorDisplay(&ShowMessage);
}

namespace DialogSeam {

void SetCapturing(bool on)
{
    Seam().capturing = on;
    // Switching either way drops the old replies and the record, so no test sees another test's
    // state.
    Seam().answers.clear();
    Seam().shown.clear();
}

bool Capturing()
{
    return Seam().capturing;
}

void SetNextAnswer(bool yes)
{
    Seam().answers.push_back(yes);
}

const std::vector<TShown> &Shown()
{
    return Seam().shown;
}

void ClearShown()
{
    Seam().shown.clear();
}

} // namespace DialogSeam
