#pragma once
// The window "恢复备份": the copies in Data/备份/ (time, participants, prizes, winners), newest first; one
// of them is put back after a confirmation, the state before it copied first.

#include "gui/widgets/ChildWindow.h"
#include "gui/widgets/uVirtualTreeHelper.h"

#include <memory>

class QGroupBox;
class QPushButton;

class TfrmBackup : public TChildWindow {
    Q_OBJECT
public:
    explicit TfrmBackup(QWidget *parent = nullptr);
    ~TfrmBackup() override;

    // Each showing lists the copies again.
    void FormShow() override;
    void LoadBackups();
    // Puts the focused copy back; refused while names roll.
    void btnRestoreClick();

    std::unique_ptr<TVirtualTreeAdapter> FVST;

Q_SIGNALS:
    // The database's content was replaced: every window that shows or keeps its data reads it again.
    void backupRestored();

private:
    QGroupBox *gbBackup;
    TGridView *vst;
    QPushButton *btnRestore;
};
