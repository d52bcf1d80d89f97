#pragma once
// The window "编辑奖项". It is created once at start and shown from the prize list.

#include <QDialog>

class TFrmPrize;

class TfrmPrizeEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrizeEdit(QWidget *parent = nullptr);

    // The prize list whose grid this editor refills after a save.
    void SetPrizeWindow(TFrmPrize *frmPrize);
};
