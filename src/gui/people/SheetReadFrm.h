#pragma once
// Reading a list file away from the window's thread. While it reads, the windows stay live; after a
// moment a small window "读取名单文件" tells the rows read so far and offers 取消. Used by the import
// window for the first reading and by the column chooser when the operator picks another sheet or
// encoding.

#include "core/people/SheetReader.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;

class TfrmSheetRead : public QDialog {
    Q_OBJECT
public:
    // The time a reading runs before the window shows itself: short readings pass without a flash.
    static constexpr int ShowAfterMs = 300;

    // The file as read; nothing when the operator cancelled. Raises ESheetError when it cannot be read.
    static std::optional<TSheetRead> Read(QWidget *parent, const QString &path, const TSheetOptions &options = {});

private:
    TfrmSheetRead(QWidget *parent, const QString &fileName, TSheetProgress &progress);
    void ShowProgress();

    TSheetProgress &FProgress;
    QString FFileName;
    QLabel *lblProgress;
    QPushButton *btnCancel;
};
