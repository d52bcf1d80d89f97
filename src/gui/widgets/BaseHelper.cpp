/*
 * Shows message boxes, file dialogs and input dialogs, and each one first checks one process-wide
 * seam state: while capturing, the call records what it would have shown and answers from queued
 * answers, file names or inputs, first in, first out, with no window opened. The DialogSeam
 * functions fill and read that state, and SetCapturing resets all of it, so answers are queued
 * after capturing starts. Next to these are guards for event handlers and the writer of a desktop
 * launcher, whose Exec value gets launcher quoting and then the general string escapes.
 */
#include "gui/widgets/BaseHelper.h"

#include "core/common/Convert.h"
#include "core/common/DataFolder.h"
#include "core/data/Backup.h"
#include "core/data/SqliteHelper.h"
#include "core/draw/DrawSession.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <deque>

namespace {

// Each queue is used from its front, one item per box or dialog that asks. shown keeps every
// record until it is cleared. realOpenDialog exempts only AskOpenFileName from capturing.
struct TSeamState {
    bool capturing = false;
    std::deque<bool> answers;
    std::deque<QString> fileNames;
    std::deque<QString> inputs;
    std::vector<DialogSeam::TShown> shown;
    std::function<void(const DialogSeam::TShown &)> whileShown;
    bool realOpenDialog = false;
};

TSeamState &Seam()
{
    // A function-local static, built on first use, so every caller of Seam() shares the same state
    // for the life of the process.
    static TSeamState state;
    return state;
}

QMessageBox::StandardButton Box(DialogSeam::TKind kind, const QString &caption, const QString &text,
                                bool defaultNo = false)
{
    // Under capture, only a Confirm takes a queued answer; every other kind answers Ok and leaves
    // the answers queue alone. whileShown runs after the record is added, so it sees this box as
    // the last entry.
    if (Seam().capturing) {
        Seam().shown.push_back({kind, caption, text});
        if (Seam().whileShown)
            Seam().whileShown(Seam().shown.back());
        if (kind != DialogSeam::TKind::Confirm)
            return QMessageBox::Ok;
        bool yes = false;
        // An empty queue answers No: with one Yes queued, two Confirms answer Yes and then No.
        if (!Seam().answers.empty()) {
            yes = Seam().answers.front();
            Seam().answers.pop_front();
        }
        return yes ? QMessageBox::Yes : QMessageBox::No;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case DialogSeam::TKind::Message:
    case DialogSeam::TKind::SaveFile: // not boxes: they have their own functions
    case DialogSeam::TKind::OpenFile:
    case DialogSeam::TKind::Input: break;
    case DialogSeam::TKind::Info: icon = QMessageBox::Information; break;
    case DialogSeam::TKind::Error: icon = QMessageBox::Critical; break;
    case DialogSeam::TKind::Confirm:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    }
    // The engine's texts break lines with a lone CR.
    QString shownText = text;
    // CRLF is replaced first so it becomes one newline; replacing lone CRs first would turn CRLF
    // into two. For example "a\r\nb\rc" becomes "a\nb\nc".
    shownText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    QMessageBox box(icon, caption, shownText, buttons, QApplication::activeWindow());
    if (kind == DialogSeam::TKind::Confirm)
        box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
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
    return Box(DialogSeam::TKind::Confirm, QStringLiteral("确认"), text) == QMessageBox::Yes;
}

bool ShowConfirmDefaultNo(const QString &text)
{
    return Box(DialogSeam::TKind::Confirm, QStringLiteral("确认"), text, true) == QMessageBox::Yes;
}

QString AskSaveFileName(const QString &filter, const QString &defaultSuffix, const QString &proposedName)
{
    if (Seam().capturing) {
        // The filter is recorded as the caption and the proposed name as the text. defaultSuffix
        // plays no part under capture, so a queued name comes back exactly as queued.
        Seam().shown.push_back({DialogSeam::TKind::SaveFile, filter, proposedName});
        if (Seam().fileNames.empty())
            return {};
        const QString path = Seam().fileNames.front();
        Seam().fileNames.pop_front();
        return path;
    }
    QFileDialog dialog(QApplication::activeWindow(), QString(), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // A name typed without extension gets the one of the kind chosen in the dialog.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, defaultSuffix](const QString &chosen) {
        // Takes the extension from the chosen filter text: for "xlsx文件(*.xlsx)" star points at
        // "*." and end at ')', so the suffix becomes "xlsx". A filter without "*." or ')' falls
        // back to defaultSuffix.
        const qsizetype star = chosen.indexOf(QLatin1String("*."));
        const qsizetype end = chosen.indexOf(u')', star);
        dialog.setDefaultSuffix(star < 0 || end < 0 ? defaultSuffix : chosen.mid(star + 2, end - star - 2));
    });
    // The overwrite question is the caller's own, with its fixed text.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(proposedName);
    // Accepting with nothing selected counts as a cancel and returns the same empty text.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString AskOpenFileName(const QString &title, const QString &filter)
{
    // realOpenDialog lets the real open dialog appear while every other box stays captured.
    if (Seam().capturing && !Seam().realOpenDialog) {
        Seam().shown.push_back({DialogSeam::TKind::OpenFile, title, filter});
        if (Seam().fileNames.empty())
            return {};
        const QString path = Seam().fileNames.front();
        Seam().fileNames.pop_front();
        return path;
    }
    QFileDialog dialog(QApplication::activeWindow(), title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile lets the dialog accept only a file that already exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool AskText(const QString &title, const QString &prompt, QString &text)
{
    // On a cancel, text keeps the caller's value in both branches; the real dialog also starts
    // from that value.
    if (Seam().capturing) {
        Seam().shown.push_back({DialogSeam::TKind::Input, title, prompt});
        if (Seam().inputs.empty())
            return false;
        text = Seam().inputs.front();
        Seam().inputs.pop_front();
        return true;
    }
    bool ok = false;
    const QString typed =
        QInputDialog::getText(QApplication::activeWindow(), title, prompt, QLineEdit::Normal, text, &ok);
    if (ok)
        text = typed;
    return ok;
}

bool AskItem(const QString &title, const QString &prompt, const QStringList &items, int &index)
{
    if (Seam().capturing) {
        Seam().shown.push_back({DialogSeam::TKind::Input, title, prompt});
        if (Seam().inputs.empty())
            return false;
        // The queued input names an item by its exact text. It is used up even when no item
        // matches, so a wrong name cancels this call and does not carry over to the next. With
        // items {"A","B"}, a queued "B" gives index 1.
        const qsizetype at = items.indexOf(Seam().inputs.front());
        Seam().inputs.pop_front();
        if (at < 0)
            return false;
        index = int(at);
        return true;
    }
    bool ok = false;
    const QString chosen = QInputDialog::getItem(QApplication::activeWindow(), title, prompt, items,
                                                 std::clamp(index, 0, int(items.size()) - 1), false, &ok);
    // The chosen text must be one of the items, and its first match gives the index, so with
    // duplicate texts the first one wins.
    if (!ok || !items.contains(chosen))
        return false;
    index = int(items.indexOf(chosen));
    return true;
}

bool RefusedWhileRolling(const QString &prizeId)
{
    // An empty refusal means the command may go on. Otherwise the text is shown as an error and
    // true tells the caller to stop.
    const QString refusal = TDrawSession::RollingRefusal(prizeId);
    if (refusal.isEmpty())
        return false;
    ShowError(refusal);
    return true;
}

bool BackedUpBeforeClearing()
{
    // BackupDatabase answers an empty text on success; otherwise its problem text goes into the
    // question.
    const QString problem = BackupDatabase();
    if (problem.isEmpty())
        return true;
    // A full disk need not stop the evening: the operator decides, and Enter keeps the data.
    return ShowConfirmDefaultNo(QStringLiteral("备份失败：%1，仍要继续吗？").arg(problem));
}

void RunGuarded(const std::function<void()> &work)
{
    // Catches everything, so no exception goes back into Qt's event loop. A std::exception shows
    // its own text, anything else a fixed message.
    try {
        work();
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
    } catch (...) {
        ShowError(QStringLiteral("未知错误"));
    }
}

void InstallSqlErrorDisplay()
{
    // Passing ShowMessage means SQL error texts also go through the seam while capturing.
    SetSqlErrorDisplay(&ShowMessage);
}

namespace DialogSeam {

// Switching capture either way drops every queued answer, file name and input, the record, the
// whileShown hook and the open-dialog exemption, so each test starts from an empty seam.
void SetCapturing(bool on)
{
    Seam().capturing = on;
    Seam().answers.clear();
    Seam().fileNames.clear();
    Seam().inputs.clear();
    Seam().shown.clear();
    Seam().whileShown = nullptr;
    Seam().realOpenDialog = false;
}

void SetRealOpenDialog(bool on)
{
    Seam().realOpenDialog = on;
}

void SetWhileShown(std::function<void(const TShown &)> work)
{
    Seam().whileShown = std::move(work);
}

bool Capturing()
{
    return Seam().capturing;
}

void SetNextAnswer(bool yes)
{
    Seam().answers.push_back(yes);
}

void SetNextFileName(const QString &path)
{
    Seam().fileNames.push_back(path);
}

void SetNextInput(const QString &text)
{
    Seam().inputs.push_back(text);
}

const std::vector<TShown> &Shown()
{
    return Seam().shown;
}

// Keeps only the records of the given kind, in the order they were shown.
QStringList ShownTexts(TKind kind)
{
    QStringList texts;
    for (const TShown &s : Seam().shown)
        if (s.kind == kind)
            texts << s.text;
    return texts;
}

// Clears only the record; queued answers stay for later boxes.
void ClearShown()
{
    Seam().shown.clear();
}

} // namespace DialogSeam

// --- Desktop shortcut ----------------------------------------------------------------------------

namespace {

// Only its first five characters are used, in both the file name and the launcher's Name.
const QString VersionText = QStringLiteral("V2018.05.20");

// The general escapes of a string value: a backslash, and characters that would end the line.
QString EscapeValue(QString value)
{
    // Backslashes come first, so the backslashes added by the later escapes are not doubled again:
    // a newline becomes backslash-n, not backslash-backslash-n.
    value.replace('\\', QLatin1String("\\\\"));
    value.replace('\n', QLatin1String("\\n"));
    value.replace('\t', QLatin1String("\\t"));
    value.replace('\r', QLatin1String("\\r"));
    return value;
}

} // namespace

QString DesktopShortcutFileName()
{
    // The name is the same on every call, so a new launcher replaces the earlier one instead of
    // adding another.
    return SoftName + ' ' + VersionText.left(5) + QLatin1String(".desktop");
}

QString DesktopEntryExec(const QString &program)
{
    // Characters the launcher would otherwise take as argument syntax force double quotes; inside
    // them '"', '`', '$' and '\' take a backslash. The string escapes apply on top, so a literal
    // backslash ends up as four.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // quote becomes true as soon as any reserved character appears; a path with none, such as
    // /opt/app/run, is used bare.
    bool quote = false;
    for (const QChar c : program)
        quote = quote || reserved.contains(c);
    QString arg = program;
    if (quote) {
        QString quoted;
        for (const QChar c : program) {
            // For /x y/a$b the space forces quotes and '$' takes a backslash, giving "/x y/a\$b";
            // EscapeValue then doubles that backslash.
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        arg = '"' + quoted + '"';
    }
    // '%' is not a reserved character, so it is doubled whether or not the path is quoted: "50%"
    // becomes "50%%".
    arg.replace('%', QLatin1String("%%")); // '%' starts a field code
    return EscapeValue(arg);
}

void CreateDesktopShortcut()
{
    // With no desktop folder, or a path that is not a directory, nothing is written and no error
    // is shown.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir())
        return;

    const QString program = QCoreApplication::applicationFilePath();
    const QString programDir = QFileInfo(program).absolutePath() + '/';
    // Exec gets the quoted form, while Path and Icon are plain strings and get only the general
    // escapes. The directory ends with '/', so the icon file name is appended directly.
    const QString entry =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=%1\n"
                       "Comment=%2\n"
                       "Exec=%3\n"
                       "Path=%4\n"
                       "Icon=%5\n"
                       "Terminal=false\n")
            .arg(SoftName + ' ' + VersionText.left(5), SoftName, DesktopEntryExec(program), EscapeValue(programDir),
                 EscapeValue(programDir + QString::fromUtf8(DataFolder::IconFile)));

    const QString path = QDir(desktop).filePath(DesktopShortcutFileName());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any older launcher as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QByteArray bytes = entry.toUtf8();
    // A short write or a failed commit returns before the permissions are set, so no partly
    // written file is made executable.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return;
    // Desktops run only launchers marked executable.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}
