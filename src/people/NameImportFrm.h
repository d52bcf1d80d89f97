#pragma once
// The window "导入名单". It is created once at start and shown from the participant list.

#include <QDialog>

class TfrmName;

class TfrmNameImport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNameImport(QWidget *parent = nullptr);

    // The participant list this window reloads after storing.
    void SetNameWindow(TfrmName *frmName);
};
