#include "gui/widgets/ChildWindow.h"

#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/FormHelper.h"

#include <QKeyEvent>
#include <QShowEvent>

void TChildWindow::FormKeyDown(int key)
{
    if (key == Qt::Key_Escape)
        close();
}

void TChildWindow::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        CenterOverParent(this);
        RunGuarded([this] { FormShow(); });
    }
    QDialog::showEvent(event);
}

void TChildWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        FormKeyDown(event->key());
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
