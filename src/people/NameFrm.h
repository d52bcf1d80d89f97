#pragma once
// The window "设置名单". It is created once at start and shown from the draw screen's menu.

#include <QDialog>

class TfrmName : public QDialog {
    Q_OBJECT
public:
    explicit TfrmName(QWidget *parent = nullptr);
};
