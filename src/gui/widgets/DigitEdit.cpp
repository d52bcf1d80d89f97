/*
 * Keeps number edits to digits and drives a spinner bound to one. TDigitEdit filters each way text
 * can arrive: typed keys go through IsDigitKey, while clipboard, middle-button, drag-and-drop and
 * input-method text go through DigitsOnly before reaching QLineEdit. TUpDown stacks two
 * auto-repeating arrow buttons beside its edit and watches the edit's key presses. Each step reads
 * the edit's number, clamps it into the range, moves it and writes it back, so the edit's text is
 * the state it shares with the spinner.
 */
#include "gui/widgets/DigitEdit.h"

#include "core/settings/SettingLogic.h"
#include "gui/widgets/FormHelper.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// What the filter lets through: the digits 0 to 9 and backspace.
bool IsDigitKey(QChar key)
{
    return (key >= QChar('0') && key <= QChar('9')) || key == QChar('\b');
}

} // namespace

// --- Digit edits ---------------------------------------------------------------------------------------

TDigitEdit::TDigitEdit(const QString &name, QWidget *parent) : QLineEdit(parent)
{
    setObjectName(name);
    // The hint only asks virtual keyboards for a digit layout; the filtering below is what
    // actually keeps other characters out.
    setInputMethodHints(Qt::ImhDigitsOnly);
}

void TDigitEdit::PasteDigits(QClipboard::Mode mode)
{
    // A read-only edit must not change through any of the paste routes that end here.
    if (isReadOnly())
        return;
    const QString digits = DigitsOnly(QGuiApplication::clipboard()->text(mode));
    // Nothing is inserted when no digits remain, so an existing selection is not wiped out by an
    // empty insert.
    if (!digits.isEmpty())
        insert(digits);
}

void TDigitEdit::keyPressEvent(QKeyEvent *event)
{
    // The paste shortcut is caught here so the base class never inserts the raw clipboard text.
    if (event->matches(QKeySequence::Paste)) {
        PasteDigits();
        event->accept();
        return;
    }
    // Printable characters other than digits are discarded; control characters (backspace, tab, enter,
    // escape, shortcuts) go on to the edit and the dialog.
    const QString text = event->text();
    // Keys with empty text, such as arrows and shortcuts, are not printable and go straight to the
    // base class; "a1" keeps "1", which is inserted, and the key is consumed.
    const bool printable =
        !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
    if (printable) {
        QString kept;
        for (const QChar c : text) {
            if (IsDigitKey(c))
                kept += c;
        }
        // When every character is a digit, the base class inserts the key itself, keeping its
        // normal editing behaviour.
        if (kept != text) {
            if (!kept.isEmpty())
                insert(kept);
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TDigitEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString digits = DigitsOnly(event->commitString());
    // Unchanged commit text passes the original event through untouched.
    if (digits == event->commitString()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // The same preedit and attributes, with only the committed text filtered and its replacement
    // range kept.
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(digits, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
}

void TDigitEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The standard menu with its paste entry routed through the filter. The entry is known by its
    // caption, which is the edit's own translated "&Paste", with the shortcut after a tab when shown.
    QMenu *menu = createStandardContextMenu();
    // popup returns at once, so the menu deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
    // The second caption form, for example "&Paste\tCtrl+V".
    const QString withKey = paste + QChar('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction *action : menu->actions()) {
        if (action->text() == paste || action->text() == withKey) {
            // Drops the action's connections to this edit, meaning the unfiltered paste, before
            // routing it through PasteDigits.
            action->disconnect(this);
            connect(action, &QAction::triggered, this, [this] { PasteDigits(); });
        }
    }
    menu->popup(event->globalPos());
}

void TDigitEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the selection clipboard where the desktop has one.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        // A release outside the edit pastes nothing, but the event is still accepted so the base
        // class does not paste either.
        if (rect().contains(event->position().toPoint())) {
            deselect();
            PasteDigits(QClipboard::Selection);
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TDigitEdit::dropEvent(QDropEvent *event)
{
    // Lives only for the base-class call below, which is the only user of the copied event.
    QMimeData filtered;
    const QString digits = DigitsOnly(event->mimeData()->text());
    if (!digits.isEmpty())
        filtered.setText(digits);
    QDropEvent copy(event->position(), event->possibleActions(), &filtered, event->buttons(), event->modifiers());
    QLineEdit::dropEvent(&copy);
    // The outcome is handed back so the drag source learns whether and how the drop was taken.
    if (copy.isAccepted()) {
        event->setDropAction(copy.dropAction());
        event->accept();
    } else {
        event->ignore();
    }
}

// --- Spinners -----------------------------------------------------------------------------------------

TUpDown::TUpDown(const QString &name, QLineEdit *associate, QWidget *parent) : QWidget(parent), FAssociate(associate)
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto arrow = [this, layout](Qt::ArrowType type, int delta) {
        auto *button = new QToolButton(this);
        button->setArrowType(type);
        // Holding a button repeats Step; NoFocus keeps keyboard focus in the edit.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setIconSize(QSize(7, 7));
        connect(button, &QToolButton::clicked, this, [this, delta] { Step(delta); });
        layout->addWidget(button);
        return button;
    };
    btnUp = arrow(Qt::UpArrow, 1);
    btnDown = arrow(Qt::DownArrow, -1);
    // At the edit's right, as tall as the edit.
    const QRect edit = associate->geometry();
    // Reads the edit's geometry once, so the edit must already be placed; the width is 17 design
    // pixels.
    setGeometry(edit.right() + 1, edit.top(), D(17), edit.height());
    associate->installEventFilter(this);
}

void TUpDown::SetRange(int min, int max)
{
    FMin = min;
    FMax = max;
    // std::clamp needs min not greater than max.
    FPosition = std::clamp(FPosition, FMin, FMax);
}

void TUpDown::Step(int delta)
{
    bool ok = false;
    // With range 0..70, " 12 " and delta 1 give 13; "99" clamps to 70 and stays 70; unparsable
    // text steps from the last position.
    int current = FAssociate->text().trimmed().toInt(&ok);
    if (!ok)
        current = FPosition;
    current = std::clamp(current, FMin, FMax);
    FPosition = std::clamp(current + delta, FMin, FMax);
    const QString text = QString::number(FPosition);
    // Skipping an identical setText avoids a needless textChanged and cursor reset.
    if (FAssociate->text() != text)
        FAssociate->setText(text);
}

bool TUpDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FAssociate && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // Consumed so the edit does not also handle the arrow key.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
