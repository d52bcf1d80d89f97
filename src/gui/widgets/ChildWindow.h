#pragma once
// What every window besides the draw screen shares: it is created once, owned by the window it opens
// over (a dialog of its owner, so the window manager keeps it in front of it, also in front of the
// full-screen draw screen), centred over it at every showing by the program, and closed (only hidden)
// by Esc wherever the focus is.

#include <QDialog>

class TChildWindow : public QDialog {
    Q_OBJECT
public:
    explicit TChildWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Runs at every showing by the program (not when the window comes back from the task bar).
    virtual void FormShow() {}
    // Esc closes the window, wherever the focus is: also in a grid cell being edited, whose editor would
    // otherwise take the key. Other keys go on to the controls (Enter presses the default button).
    virtual void FormKeyDown(int key);

protected:
    void showEvent(QShowEvent *event) override;
};
