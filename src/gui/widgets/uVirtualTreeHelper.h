#pragma once
// The list grids: a table view as the grid control, the adapter that the prize and participant windows
// drive it through, and the export of a grid to a tab-separated text file.
//
// The rows live in the grid's model, one TGridData per row, in display order; a header click sorts them
// with the comparison of GridLogic. The windows never touch the model directly.

#include "core/grid/GridLogic.h"

#include <QTableView>
#include <QTimer>

#include <functional>

class TGridModel;

// The grid control: whole-row multi-selection with a focused cell, an edit delay for a click on the
// focused cell, a middle click that selects, and tooltips for cut-off cells.
class TGridView : public QTableView {
    Q_OBJECT
public:
    explicit TGridView(QWidget *parent = nullptr);

    int FocusedRow() const;    // -1 when no row is focused
    int FocusedColumn() const; // -1 when no cell is focused
    // Opens the in-place editor on a cell when the editing-requested notification allows it.
    bool EditCell(int row, int column);

    // The editing-requested notification: return false to refuse editing a cell. Unset: allowed.
    std::function<bool(int row, int column)> OnEditing;

Q_SIGNALS:
    // A header click: the mouse button and the clicked column (-1 beside the columns).
    void headerClicked(Qt::MouseButton button, int column);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer FEditDelay;
    QPersistentModelIndex FEditPending;
    bool FPressOnFocused = false;
};

class TVirtualTreeAdapter {
public:
    TVirtualTreeAdapter(TGridView *AVirtualTree, bool AIsSort);
    virtual ~TVirtualTreeAdapter();
    TVirtualTreeAdapter(const TVirtualTreeAdapter &) = delete;
    TVirtualTreeAdapter &operator=(const TVirtualTreeAdapter &) = delete;

    void Clear();
    void BeginUpdate();
    void EndUpdate(); // the outermost end re-sorts by the header's sort column and direction
    void AddColumn(const QString &AText, int AWidth, bool AIsVisible);
    // Shows or hides a column; the exports write the visible ones.
    void SetColumnVisible(int Acol, bool AIsVisible);
    bool ColumnVisible(int Acol) const;
    void ClearColumns();
    void AddRow(int Acount);
    void SetCell(int Acol, int ARow, const QString &value);
    // Every row replaced at once, as BeginUpdate, Clear, AddRow, SetCell for each cell and EndUpdate
    // would do: a long list built elsewhere reaches the grid in one short step.
    void SetRows(std::vector<TGridData> rows);
    QString GetCell(int Acol, int ARow) const; // empty outside the grid
    int GetRowCount() const;
    int RowCount() const { return GetRowCount(); }
    void SelectLastNode();
    void SelectNodeByIndex(int NodeIndex, bool Select);
    int GetNodeIndexByText(int Acol, const QString &Text, bool IsFuzzySearch) const;

    bool IsSort() const { return FIsSort; }
    void SetIsSort(bool value) { FIsSort = value; }

    // The focused row's position, or -1; and a row's record (nullptr outside the grid).
    int FocusedRow() const { return FVST->FocusedRow(); }
    PGridData Row(int ARow);
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortDirection() const { return FSortDirection; }

    // The new-text notification: the operator committed an edit after changing the editor's text. The
    // cell keeps its text; the handler decides what to store. Sent after the editor has closed.
    std::function<void(int row, int column, const QString &text)> OnNewText;

    TGridView *Tree() const { return FVST; }
    // The visible columns' captions and the rows' visible cells, in column index and display order.
    QStringList VisibleCaptions() const;
    QStringList VisibleCells(int ARow) const;

private:
    void HeaderClick(Qt::MouseButton button, int column);
    void Sort();

    TGridView *FVST;
    TGridModel *FModel;
    bool FIsSort;
    int FUpdateCount = 0;
    int FSortColumn = -1;
    Qt::SortOrder FSortDirection = Qt::AscendingOrder;
};

// The save dialog's kinds of export file: the text file, and beside it an Excel workbook.
inline const QString ExportFilter = QStringLiteral("txt文件(*.txt);;Excel 工作簿 (*.xlsx)");

// Asks for a file name (proposed name without extension, ".txt" added), asks before overwriting, and
// writes the grid's visible columns: a header line of captions, then one line per row in display order,
// each cell followed by a TAB and each line by CR LF, in GB18030 without byte-order mark. A name ending
// in ".xlsx" (the dialog's second kind) gets the same header and rows as a workbook of text cells
// instead. A file that cannot be written raises EInOutError; the previous file stays as it was.
void ExportToTxt(const TVirtualTreeAdapter &grid, const QString &fileName);

class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(const QString &message) : std::runtime_error(message.toStdString()) {}
};
