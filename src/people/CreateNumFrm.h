#pragma once
// The window "自动生成号码". It is created once at start and shown from the participant list.

#include <QDialog>

class TfrmName;

class TfrmCreateNum : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCreateNum(QWidget *parent = nullptr);

    // The participant list this window reloads after storing.
    void SetNameWindow(TfrmName *frmName);
};
