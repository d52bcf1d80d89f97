#pragma once
// The window "导入名单". It is created once at start and shown from the draw screen's menu.

#include <QDialog>

class TfrmNameImport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNameImport(QWidget *parent = nullptr);
};
