#pragma once
// The window "系统设置". It is created once at start and shown from the draw screen's menu.

#include <QDialog>

class TfrmSetting : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetting(QWidget *parent = nullptr);
};
