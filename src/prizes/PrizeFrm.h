#pragma once
// The window "设置奖项". It is created once at start and shown from the draw screen's menu.

#include "ui/uVirtualTreeHelper.h"

#include <QDialog>

#include <memory>

class TfrmPrizeEdit;

class TFrmPrize : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPrize(QWidget *parent = nullptr);
    ~TFrmPrize() override;

    // The editor that "增加" and "修改" show.
    void SetPrizeEditor(TfrmPrizeEdit *frmPrizeEdit);

    std::unique_ptr<TVirtualTreeAdapter> FVST; // the prize grid's adapter; the editor refills it
};
