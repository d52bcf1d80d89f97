/*
 * Places widgets in design pixels, scaling each by 0.8 through D, and builds named labels, icon
 * buttons and pixel fonts with it. SetFittedText shrinks a label's font to fit its text, then
 * wraps or elides what still does not fit. CenterOverParent picks the screen or window a dialog
 * should appear over, and TReadOnlyWhile disables widgets for its own lifetime and re-enables them
 * afterwards.
 */
#include "gui/widgets/FormHelper.h"

#include "core/settings/SettingLogic.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

int D(int designPixels)
{
    // D(17) is qRound(13.6), which is 14.
    return qRound(designPixels * 0.8);
}

QFont PixelFont(const QString &family, int designPixels, bool bold)
{
    QFont f(family);
    f.setPixelSize(D(designPixels));
    f.setBold(bold);
    return f;
}

QIcon ButtonIcon(int index)
{
    // Index 3 gives ":/icons/button/03.png".
    return QIcon(QStringLiteral(":/icons/button/%1.png").arg(index, 2, 10, QChar('0')));
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, int x, int y)
{
    auto *label = Named(new QLabel(text, parent), name);
    label->move(D(x), D(y));
    label->adjustSize();
    return label;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text, int x, int y, int width, int height,
                        int icon)
{
    auto *button = Named(new QPushButton(text, parent), name);
    // A negative index means no icon.
    if (icon >= 0)
        button->setIcon(ButtonIcon(icon));
    button->setGeometry(D(x), D(y), D(width), D(height));
    return button;
}

void SetFittedText(QLabel *label, const QString &text, int designPixels, TOverflow overflow)
{
    QFont font = label->font();
    int pixels = D(designPixels);
    // For 20 design pixels the size starts at 16 and shrinks one pixel at a time, down to 10 at
    // the smallest; no size goes below 8.
    const int smallest = qMax(8, pixels * 2 / 3);
    font.setPixelSize(pixels);
    while (pixels > smallest && QFontMetrics(font).horizontalAdvance(text) > label->width())
        font.setPixelSize(--pixels);
    label->setFont(font);
    const QFontMetrics metrics(font);
    const bool fits = metrics.horizontalAdvance(text) <= label->width();
    if (overflow == TOverflow::Wrap) {
        label->setWordWrap(!fits);
        label->setText(text);
        label->setToolTip(QString());
        // The wrapped line count comes from the label's height at its width divided by the line
        // spacing, never less than one.
        const int lines = fits ? 1 : qMax(1, label->heightForWidth(label->width()) / qMax(1, metrics.lineSpacing()));
        label->resize(label->width(), qMax(label->sizeHint().height(), lines * metrics.lineSpacing()));
        return;
    }
    // Eliding the middle keeps the start and end visible; the tooltip carries the full text.
    label->setText(fits ? text : metrics.elidedText(text, Qt::ElideMiddle, label->width()));
    label->setToolTip(fits ? QString() : text);
}

void SetRed(QLabel *label)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(pal);
}

void ShowModeless(QWidget *window)
{
    if (!window)
        return;
    window->show();
    // Bringing an already open window to the front as well as showing it.
    window->raise();
    window->activateWindow();
}

void CenterOverParent(QWidget *window)
{
    const QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QRect area;
    const QList<QScreen *> screens = QGuiApplication::screens();
    const QScreen *ownerScreen = owner ? owner->screen() : nullptr;
    // Over a window that fills a screen (the draw screen on the projector) while there is another
    // screen: on that other one, so the operator edits there and the audience keeps the draw.
    const int other =
        ownerScreen && owner->isVisible() && owner->geometry() == ownerScreen->geometry()
            ? OperatorScreenIndex(int(screens.size()), int(screens.indexOf(QGuiApplication::primaryScreen())),
                                  int(screens.indexOf(ownerScreen)))
            : -1;
    // Fallbacks in order: the other screen, over the owner window, then the window's own or the
    // primary screen.
    if (other >= 0)
        area = screens[other]->availableGeometry();
    else if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        window->move(area.center() - window->rect().center());
}

TReadOnlyWhile::TReadOnlyWhile(const QList<QWidget *> &widgets)
{
    for (QWidget *w : widgets) {
        // Only widgets enabled now are disabled and recorded, so the destructor leaves widgets
        // that were already disabled untouched.
        if (w && w->isEnabled()) {
            w->setEnabled(false);
            FDisabled << w;
        }
    }
}

TReadOnlyWhile::~TReadOnlyWhile()
{
    // QPointer turns null for widgets destroyed meanwhile, and those are skipped.
    for (const QPointer<QWidget> &w : FDisabled)
        if (w)
            w->setEnabled(true);
}
