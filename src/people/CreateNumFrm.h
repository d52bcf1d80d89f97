#pragma once
// The window "自动生成号码". It is created once at start and shown from the draw screen's menu.

#include <QDialog>

class TfrmCreateNum : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCreateNum(QWidget *parent = nullptr);
};
