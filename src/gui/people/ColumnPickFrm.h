#pragma once
// The small window "选择导入的列": a file with more than one column (or with a title row, an encoding in
// doubt, hidden rows or other sheets) shows its first rows; the operator picks the sheet of a workbook,
// the encoding of a text file, the row where the list starts, the column that holds the names and, if
// wanted, columns whose texts follow in brackets (张伟（研发部）), the columns of the work number (工号), the
// group (分组, 部门) and the mark that leaves a person out of the draws (不参加), and whether that first row is a title
// row left out. Opened modally by the import window for each file; it stores nothing itself.

#include "core/people/SheetReader.h"

#include <QDialog>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TfrmColumnPick : public QDialog {
    Q_OBJECT
public:
    // `read` is the file at `path` as first read; another sheet or encoding is read again from the file.
    TfrmColumnPick(const TSheetRead &read, const QString &path, QWidget *parent = nullptr);

    // The chosen columns: the name column first, then the bracketed ones in sheet order.
    QList<int> Columns() const;
    bool SkipFirstRow() const;
    // The row the list starts at, from 0.
    qsizetype FirstRow() const;
    // The lines an import of the choice stores, one a row.
    QStringList Lines() const;
    // The columns chosen for the name, the work number, the group and the "不参加" mark.
    TColumnRoles Roles() const;
    // The people an import of the choice stores, one a row: the lines with their other columns.
    QList<TImportPerson> People() const;
    const TSheetRead &Read() const { return FRead; }

    // Rows shown in the preview (more when the list starts further down).
    static constexpr int PreviewRows = 8;

private:
    void Fill();
    void Refresh();
    void ReadAgain(const TSheetOptions &options);

    TSheetRead FRead;
    QString FPath;
    int FColumnCount = 1;
    bool FFilling = false;

    QLabel *lblInfo;
    QLabel *lblSheet;
    QComboBox *cbbSheet;
    QLabel *lblEncoding;
    QComboBox *cbbEncoding;
    QLabel *lblEncodingDoubt;
    QLabel *lblNotes;
    QTableWidget *tblPreview;
    QLabel *lblFirstRow;
    QSpinBox *spnFirstRow;
    QLabel *lblName;
    QComboBox *cbbNameColumn;
    QLabel *lblExtra;
    QListWidget *lstExtraColumns;
    QCheckBox *chkSkipHeader;
    // The columns of the work number, the group and the mark; "（无）" for none.
    QLabel *lblWorkId;
    QComboBox *cbbWorkIdColumn;
    QComboBox *cbbGroupColumn;
    QComboBox *cbbLeftOutColumn;
    void CreateRoleControls(QBoxLayout *layout);
    void FillRoles(const QStringList &captions);
    QLabel *lblSample;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};
