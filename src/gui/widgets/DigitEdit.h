#pragma once
// Number edits: an edit that lets only digits in, and the up-down spinner bound to one.

#include <QClipboard>
#include <QLineEdit>
#include <QWidget>

class QToolButton;

// A number edit: only the digits 0 to 9 get in, whether typed, pasted, dropped or committed by an input
// method; control keys (backspace, the arrows, shortcuts) work as usual. Text set by the program is
// taken as it is, so a stored "-5" shows unchanged.
class TDigitEdit : public QLineEdit {
    Q_OBJECT
public:
    TDigitEdit(const QString &name, QWidget *parent);

    // Inserts the digits of a clipboard's text at the cursor (replacing the selection).
    void PasteDigits(QClipboard::Mode mode = QClipboard::Clipboard);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// An up-down spinner bound to the edit at its left: a step reads the edit's number, moves it by one
// within the range and writes it back into the edit. The up and down arrow keys in the edit step too.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(const QString &name, QLineEdit *associate, QWidget *parent);

    QLineEdit *Associate() const { return FAssociate; }
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    void SetRange(int min, int max);
    void Step(int delta);

    QToolButton *btnUp;
    QToolButton *btnDown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *FAssociate;
    int FMin = 0;
    int FMax = 70;
    int FPosition = 0;
};
