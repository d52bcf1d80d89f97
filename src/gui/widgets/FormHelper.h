#pragma once
// Small pieces every window is built from: design pixels, fonts, named controls, the shared button
// icons, red message labels, showing a modeless window in front, and holding widgets read-only.

#include <QFont>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// Design pixels are at 120 pixels per inch, Qt's logical pixels at 96.
int D(int designPixels);

// A font of the family at a design pixel size.
QFont PixelFont(const QString &family, int designPixels, bool bold = false);

// The shared button image list: 0 refresh, 1 add, 2 delete/close, 3 edit, 4 clear, 5 generate, 6 import,
// 7 export, 8 find, 9 up, 10 down, 11 save, 12 winners.
QIcon ButtonIcon(int index);

// Gives the control its documented name, so tests and accessibility tools find it.
template <typename Widget>
Widget *Named(Widget *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A label at a design position, sized to its text.
QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, int x, int y);
// A push button at a design position and size, with an icon of the shared list (-1: none).
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text, int x, int y, int width = 103,
                        int height = 32, int icon = -1);
// Shows a text in a label of fixed width at a design font size, made smaller as far as needed for the
// whole text to fit: a counter of 100,000 must not lose its last digits. A text too long even at
// two thirds of the size is cut in the middle with "…" and shown whole as the label's tooltip, or, with
// Wrap, broken at its blanks over the lines it needs (the label grows downwards).
enum class TOverflow { Elide, Wrap };
void SetFittedText(QLabel *label, const QString &text, int designPixels, TOverflow overflow = TOverflow::Elide);
// Message labels are red.
void SetRed(QLabel *label);

// Shows a window without blocking, in front of the others.
void ShowModeless(QWidget *window);
// Centres a window over its parent window (or the screen when it has none).
void CenterOverParent(QWidget *window);

// While it lives, the widgets take no input (disabled); each enabled one is enabled again at its end.
class TReadOnlyWhile {
public:
    explicit TReadOnlyWhile(const QList<QWidget *> &widgets);
    ~TReadOnlyWhile();
    TReadOnlyWhile(const TReadOnlyWhile &) = delete;
    TReadOnlyWhile &operator=(const TReadOnlyWhile &) = delete;

private:
    QList<QPointer<QWidget>> FDisabled;
};
