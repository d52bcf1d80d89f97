#pragma once
// The small window "选择导入的列": a file with more than one column (or with a title row) shows its first
// rows; the operator picks the column that holds the names and, if wanted, columns whose texts follow in
// brackets (张伟（研发部）), and whether the first row is a title row left out. Opened modally by the
// import window for each file; it stores nothing itself.

#include "core/people/SheetReader.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

class TfrmColumnPick : public QDialog {
    Q_OBJECT
public:
    TfrmColumnPick(const TSheetRows &rows, const QString &fileName, QWidget *parent = nullptr);

    // The chosen columns: the name column first, then the bracketed ones in sheet order.
    QList<int> Columns() const;
    bool SkipFirstRow() const;
    // The lines an import of the choice stores, one a row.
    QStringList Lines() const;

    // Rows shown in the preview.
    static constexpr int PreviewRows = 8;

private:
    void Refresh();

    const TSheetRows &FRows;
    int FColumnCount;

    QLabel *lblInfo;
    QTableWidget *tblPreview;
    QLabel *lblName;
    QComboBox *cbbNameColumn;
    QLabel *lblExtra;
    QListWidget *lstExtraColumns;
    QCheckBox *chkSkipHeader;
    QLabel *lblSample;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};
