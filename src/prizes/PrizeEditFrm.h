#pragma once
// The window "编辑奖项". It is created once at start and shown from the draw screen's menu.

#include <QDialog>

class TfrmPrizeEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrizeEdit(QWidget *parent = nullptr);
};
