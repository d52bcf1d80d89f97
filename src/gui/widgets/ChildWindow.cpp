/*
 * Gives every child window an Esc shortcut that goes through FormKeyDown, and at each showing by
 * the program centres it over its parent and runs FormShow inside the error guard.
 */
#include "gui/widgets/ChildWindow.h"

#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/FormHelper.h"

#include <QShortcut>
#include <QShowEvent>

TChildWindow::TChildWindow(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    // A window shortcut comes before any control of the window sees the key.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, [this] { FormKeyDown(Qt::Key_Escape); });
}

void TChildWindow::FormKeyDown(int key)
{
    if (key == Qt::Key_Escape)
        close();
}

void TChildWindow::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, such as a restore from the task bar, so it
    // neither centres nor reloads.
    if (!event->spontaneous()) {
        CenterOverParent(this);
        RunGuarded([this] { FormShow(); });
    }
    QDialog::showEvent(event);
}
