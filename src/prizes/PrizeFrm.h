#pragma once
// The window "设置奖项". It is created once at start and shown from the draw screen's menu.

#include <QDialog>

class TFrmPrize : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPrize(QWidget *parent = nullptr);
};
