#pragma once
// What every window besides the draw screen shares: it is created once as a child of the draw screen,
// centred over it at every showing by the program, and closed (only hidden) by Esc wherever the focus is.

#include <QDialog>

class TChildWindow : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // Runs at every showing by the program (not when the window comes back from the task bar).
    virtual void FormShow() {}
    // Esc closes the window; other keys go on to the controls (Enter presses the default button).
    virtual void FormKeyDown(int key);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
