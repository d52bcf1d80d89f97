/*
 * Shows lists of TGridData records in a QTableView and lets the prize and participant windows
 * fill, sort, edit and export them through TVirtualTreeAdapter. The adapter creates a TGridModel
 * that holds the rows and columns and parents it to the view. The model's setData does not store
 * the edited text: it emits newText, which reaches OnNewText through a queued connection. A header
 * click travels as headerClicked to HeaderClick, then to Sort, then to TGridModel::Sort.
 * BeginUpdate and EndUpdate nest through a shared counter, and only the outermost EndUpdate
 * repaints and re-sorts.
 */
#include "gui/widgets/uVirtualTreeHelper.h"

#include "core/people/SheetWriter.h"
#include "gui/widgets/BaseHelper.h"

#include <QAbstractTableModel>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSaveFile>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// The wait between a plain second click on the focused cell and the editor opening. A double click
// or another press within it cancels the edit.
constexpr int EditDelayMs = 1000;

// Scales design pixels by 0.8, the 96-to-120 ratio that FormHelper.h states for design pixels: 22
// gives qRound(17.6) = 18, and 25 gives 20.
int Px(int designPixels)
{
    return qRound(designPixels * 0.8);
}

} // namespace

// --- Model: the rows' records in display order, and the columns ----------------------------------

class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // One header entry. Its width is in design pixels and only AddColumn converts it. The visible
    // flag is kept in step with the view's hidden state, and the exports read the flag.
    struct TColumn {
        QString caption;
        int width;
        bool visible;
    };

    using QAbstractTableModel::QAbstractTableModel;

    // A flat table: a valid parent has no children, so the view never asks for a second level.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(FRows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
    }
    // Only the display and edit roles give values; the edit role gives the in-place editor its
    // starting text.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return FRows[static_cast<size_t>(index.row())].Value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < static_cast<int>(FColumns.size()))
            return FColumns[static_cast<size_t>(section)].caption;
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // Every valid cell counts as editable here; whether an editor really opens is decided by
    // TGridView::edit and OnEditing.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
    }
    // A committed edit does not change the cell: the window's handler decides what is stored.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::EditRole)
            return false;
        Q_EMIT newText(index.row(), index.column(), value.toString());
        return true;
    }

    // Appends at the right end; the begin/end pair lets the header add its section.
    void AddColumn(const TColumn &column)
    {
        const int at = static_cast<int>(FColumns.size());
        beginInsertColumns({}, at, at);
        FColumns.push_back(column);
        endInsertColumns();
    }
    // An empty list returns early, since removing the range 0 to -1 is not a valid call.
    void ClearColumns()
    {
        if (FColumns.empty())
            return;
        beginRemoveColumns({}, 0, static_cast<int>(FColumns.size()) - 1);
        FColumns.clear();
        endRemoveColumns();
    }
    // The count must be positive, because 0 would announce the range at..at-1; the adapter's
    // AddRow checks this. New rows are default-constructed records.
    void AddRows(int count)
    {
        const int at = static_cast<int>(FRows.size());
        beginInsertRows({}, at, at + count - 1);
        FRows.resize(FRows.size() + static_cast<size_t>(count));
        endInsertRows();
    }
    // shrink_to_fit gives back the memory of a long list once it has been cleared.
    void ClearRows()
    {
        if (FRows.empty())
            return;
        beginRemoveRows({}, 0, static_cast<int>(FRows.size()) - 1);
        FRows.clear();
        FRows.shrink_to_fit();
        endRemoveRows();
    }
    // No bounds check here, as the adapter checks first. With repaint false, as inside
    // BeginUpdate, the view is not told, and the outermost EndUpdate's RepaintAll covers the
    // change.
    void SetCell(int column, int row, const QString &text, bool repaint)
    {
        FRows[static_cast<size_t>(row)].SetValue(column, text);
        if (repaint && !FColumns.empty())
            Q_EMIT dataChanged(index(row, 0), index(row, static_cast<int>(FColumns.size()) - 1));
    }
    // A model reset makes the view drop its selection and current cell along with all the old
    // rows.
    void ReplaceRows(std::vector<TGridData> rows)
    {
        beginResetModel();
        FRows = std::move(rows);
        endResetModel();
    }
    void RepaintAll()
    {
        if (!FRows.empty() && !FColumns.empty())
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    // order[to] is the old row placed at position to, so newPlace inverts it. For order {2,0,1},
    // an index on old row 0 moves to row 1. The persistent indexes (selection, current cell,
    // pending edit) are moved so they follow their records.
    void Sort(int column, bool descending)
    {
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const std::vector<int> order = SortGridRows(FRows, column, descending);
        std::vector<int> newPlace(order.size());
        for (size_t to = 0; to < order.size(); ++to)
            newPlace[static_cast<size_t>(order[to])] = static_cast<int>(to);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &i : before)
            after << index(newPlace[static_cast<size_t>(i.row())], i.column());
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // Public so that the adapter reads and writes records directly; the rows are kept in display
    // order.
    std::vector<TGridData> FRows;
    std::vector<TColumn> FColumns;

Q_SIGNALS:
    void newText(int row, int column, const QString &text);
};

// --- Delegate: no focus rectangle, tooltips for cut-off cells, commits only a changed editor ------

namespace {

// Installed on each grid view; it decides how cells paint, which edits are committed and when
// tooltips show.
class TGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        // Clearing the focus state keeps the style from drawing the focus rectangle on the current
        // cell.
        opt.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, opt, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const auto *line = qobject_cast<QLineEdit *>(editor);
        // An editor whose text was never changed, or one that is not a QLineEdit, commits nothing,
        // so no newText and no OnNewText follow.
        if (line && line->isModified())
            model->setData(index, line->text(), Qt::EditRole);
    }

    // Esc in a cell being edited drops the edit and goes on to the window, which closes wherever the focus
    // is; the base filter would keep the key for the editor.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Esc is caught at ShortcutOverride, before it is delivered as a key press; returning
        // false leaves the shortcut free for the window.
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
            if (auto *editor = qobject_cast<QWidget *>(object))
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        // Room for the style's horizontal focus frame margin plus one pixel on each side: a metric
        // of 2 gives 6. A cell whose text is wider than its width minus this gets the tooltip.
        const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        if (!text.isEmpty() && option.fontMetrics.horizontalAdvance(text) + margin > option.rect.width())
            QToolTip::showText(event->globalPos(), text, view, option.rect);
        else
            QToolTip::hideText();
        // Handled in both cases; hideText removes a tooltip still showing for a neighbouring
        // cut-off cell, and passing option.rect ties the tooltip to this cell.
        return true;
    }
};

} // namespace

// --- The grid control -------------------------------------------------------------------------------

TGridView::TGridView(QWidget *parent) : QTableView(parent)
{
    QFont rowFont = font();
    // Rows use a fixed 10-point font whatever the window's font size is.
    rowFont.setPointSize(10);
    setFont(rowFont);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new TGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed); // the slow click is ours, with its own delay
    setShowGrid(true);
    setWordWrap(false);
    setAutoScroll(true);
    setSortingEnabled(false); // the adapter sorts, with its own comparison

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1); // the font's minimum would override the row height
    // Rows keep a fixed height of Px(22) = 18 pixels and cannot be resized.
    verticalHeader()->setDefaultSectionSize(Px(22));

    QHeaderView *header = horizontalHeader();
    header->setFixedHeight(Px(25));
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(true);
    // Column -1 shows no arrow, matching the adapter's starting sort column of -1.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // Watches the header's viewport for releases of buttons other than the left one.
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { Q_EMIT headerClicked(Qt::LeftButton, column); });

    FEditDelay.setSingleShot(true);
    FEditDelay.setInterval(EditDelayMs);
    connect(&FEditDelay, &QTimer::timeout, this, [this] {
        // Opens the editor only if the pending cell is still the current one, so moving to another
        // cell during the delay cancels the edit. The persistent index follows sorting and becomes
        // invalid if its row goes.
        if (FEditPending.isValid() && FEditPending == currentIndex())
            EditCell(FEditPending.row(), FEditPending.column());
    });
}

int TGridView::FocusedRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

int TGridView::FocusedColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

bool TGridView::EditCell(int row, int column)
{
    if (!model())
        return false;
    // AllEditTriggers passes over the view's trigger set, which holds only the edit key, but the
    // call still goes through the edit override and so through OnEditing.
    return edit(model()->index(row, column), AllEditTriggers, nullptr);
}

bool TGridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Repeats the conditions under which the base view would open an editor, so that OnEditing is
    // asked only when an editor would really appear, not for ignored triggers.
    const bool wouldOpen = index.isValid() && !isPersistentEditorOpen(index) && state() != EditingState &&
                           (trigger == AllEditTriggers || (editTriggers() & trigger));
    if (wouldOpen && OnEditing && !OnEditing(index.row(), index.column()))
        return false;
    return QTableView::edit(index, trigger, event);
}

void TGridView::mousePressEvent(QMouseEvent *event)
{
    FEditDelay.stop();
    const QModelIndex hit = indexAt(event->position().toPoint());
    // The first click on a cell only makes it current; a later press on the cell that is already
    // current is what arms the edit delay.
    FPressOnFocused = event->button() == Qt::LeftButton && hit.isValid() && hit == currentIndex();
    if (event->button() == Qt::MiddleButton) {
        // A middle click selects like a left one.
        QMouseEvent left(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                         Qt::LeftButton, Qt::LeftButton, event->modifiers());
        QTableView::mousePressEvent(&left);
        return;
    }
    QTableView::mousePressEvent(event);
}

void TGridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        QMouseEvent left(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                         Qt::LeftButton, Qt::NoButton, event->modifiers());
        QTableView::mouseReleaseEvent(&left);
        return;
    }
    // The base handler runs first so that the current index is settled before the edit condition
    // is checked.
    QTableView::mouseReleaseEvent(event);
    const QModelIndex hit = indexAt(event->position().toPoint());
    // Only a plain left click without modifiers, released on the same focused cell and not during
    // editing, starts the delay.
    if (FPressOnFocused && event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && hit.isValid() &&
        hit == currentIndex() && state() != EditingState) {
        FEditPending = hit;
        FEditDelay.start();
    }
    FPressOnFocused = false;
}

void TGridView::focusInEvent(QFocusEvent *event)
{
    // The view would focus the first row when it gets the focus by keyboard or activation; a row is
    // focused only by the operator or the window, or "删除" could act on a row nobody chose.
    const bool hadCurrent = currentIndex().isValid();
    QTableView::focusInEvent(event);
    // Only an index that the base focus handler made current is cleared; an existing current cell
    // stays as it was.
    if (!hadCurrent && currentIndex().isValid() && selectionModel())
        selectionModel()->clearCurrentIndex();
}

void TGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Stopping the timer keeps a double click on the focused cell from also opening the editor a
    // second later.
    FEditDelay.stop();
    QTableView::mouseDoubleClickEvent(event);
}

bool TGridView::eventFilter(QObject *watched, QEvent *event)
{
    // Left clicks on a column arrive through sectionClicked (which leaves out drags); the other
    // buttons, and clicks beside the columns, are reported from here.
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // logicalIndexAt gives -1 beside the last column, and headerClicked passes that -1 on.
        const int column = horizontalHeader()->logicalIndexAt(mouse->position().toPoint());
        if (mouse->button() != Qt::LeftButton || column < 0)
            Q_EMIT headerClicked(mouse->button(), column);
    }
    return QTableView::eventFilter(watched, event);
}

// --- Adapter --------------------------------------------------------------------------------------

TVirtualTreeAdapter::TVirtualTreeAdapter(TGridView *AVirtualTree, bool AIsSort)
    : FVST(AVirtualTree), FModel(new TGridModel(AVirtualTree)), FIsSort(AIsSort)
{
    // The model is a child of the view and goes with it; the adapter's destructor leaves it alone.
    FVST->setModel(FModel);
    // The model is the receiver context, so the connection ends when the model is destroyed.
    QObject::connect(FVST, &TGridView::headerClicked, FModel,
                     [this](Qt::MouseButton button, int column) { HeaderClick(button, column); });
    // Sent once the editor has closed, so the handler may reload the grid.
    QObject::connect(
        FModel, &TGridModel::newText, FModel,
        [this](int row, int column, const QString &text) {
            if (OnNewText)
                RunGuarded([&] { OnNewText(row, column, text); });
        },
        Qt::QueuedConnection);
}

TVirtualTreeAdapter::~TVirtualTreeAdapter() = default;

void TVirtualTreeAdapter::Clear()
{
    FModel->ClearRows();
}

void TVirtualTreeAdapter::BeginUpdate()
{
    // Only the first of nested BeginUpdate calls stops painting.
    if (FUpdateCount++ == 0)
        FVST->viewport()->setUpdatesEnabled(false);
}

void TVirtualTreeAdapter::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored. For Begin, Begin, End, End, the
    // count goes 1, 2, 1, 0, and only the last End repaints, re-sorts and shows the grid again.
    if (FUpdateCount == 0 || --FUpdateCount > 0)
        return;
    FModel->RepaintAll();
    Sort();
    FVST->viewport()->setUpdatesEnabled(true);
    FVST->viewport()->update();
}

void TVirtualTreeAdapter::AddColumn(const QString &AText, int AWidth, bool AIsVisible)
{
    // Each record holds TGridData::ValueCount values, so columns beyond that are dropped without
    // notice.
    if (FModel->columnCount() >= TGridData::ValueCount)
        return;
    FModel->AddColumn({AText, AWidth, AIsVisible});
    const int column = FModel->columnCount() - 1;
    // The width is given in design pixels, so 100 becomes 80 view pixels.
    FVST->setColumnWidth(column, Px(AWidth));
    FVST->setColumnHidden(column, !AIsVisible);
}

void TVirtualTreeAdapter::SetColumnVisible(int Acol, bool AIsVisible)
{
    if (Acol < 0 || Acol >= FModel->columnCount())
        return;
    // The model flag and the view's hidden state are set together so that the exports and the
    // screen agree.
    FModel->FColumns[static_cast<size_t>(Acol)].visible = AIsVisible;
    FVST->setColumnHidden(Acol, !AIsVisible);
}

bool TVirtualTreeAdapter::ColumnVisible(int Acol) const
{
    return Acol >= 0 && Acol < FModel->columnCount() && FModel->FColumns[static_cast<size_t>(Acol)].visible;
}

void TVirtualTreeAdapter::ClearColumns()
{
    FModel->ClearColumns();
}

void TVirtualTreeAdapter::AddRow(int Acount)
{
    if (Acount > 0)
        FModel->AddRows(Acount);
}

void TVirtualTreeAdapter::SetRows(std::vector<TGridData> rows)
{
    BeginUpdate();
    // Inside an update bracket, so the new rows are sorted once by the current sort column before
    // the first paint.
    FModel->ReplaceRows(std::move(rows));
    EndUpdate();
}

void TVirtualTreeAdapter::SetCell(int Acol, int ARow, const QString &value)
{
    // The column is checked against the record's capacity, not the number of columns, so a value
    // can be stored in a column that has no header.
    if (Acol < 0 || Acol >= TGridData::ValueCount || ARow < 0 || ARow >= GetRowCount())
        return;
    FModel->SetCell(Acol, ARow, value, FUpdateCount == 0);
}

QString TVirtualTreeAdapter::GetCell(int Acol, int ARow) const
{
    if (ARow < 0 || ARow >= GetRowCount())
        return {};
    return FModel->FRows[static_cast<size_t>(ARow)].Value(Acol);
}

int TVirtualTreeAdapter::GetRowCount() const
{
    return FModel->rowCount();
}

// The pointer points into the row vector: Clear, AddRow and SetRows can leave it dangling.
PGridData TVirtualTreeAdapter::Row(int ARow)
{
    if (ARow < 0 || ARow >= GetRowCount())
        return nullptr;
    return &FModel->FRows[static_cast<size_t>(ARow)];
}

void TVirtualTreeAdapter::SelectLastNode()
{
    // On an empty grid this asks for row -1, which SelectNodeByIndex ignores.
    SelectNodeByIndex(GetRowCount() - 1, true);
}

void TVirtualTreeAdapter::SelectNodeByIndex(int NodeIndex, bool Select)
{
    if (NodeIndex < 0 || NodeIndex >= GetRowCount())
        return;
    // Keeps the focused column, or uses column 0, so a row change does not move the focus
    // sideways.
    const int column = qMax(0, FVST->FocusedColumn());
    const QModelIndex index = FModel->index(NodeIndex, column);
    QItemSelectionModel *selection = FVST->selectionModel();
    // NoUpdate moves the current cell without touching the selection; the next call then adds or
    // removes just this row, leaving other selected rows as they are.
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selection->select(index, (Select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                 QItemSelectionModel::Rows);
    FVST->scrollTo(index, QAbstractItemView::EnsureVisible);
}

int TVirtualTreeAdapter::GetNodeIndexByText(int Acol, const QString &Text, bool IsFuzzySearch) const
{
    return FindGridText(FModel->FRows, Acol, Text, IsFuzzySearch);
}

// Columns are taken in index order, not in the order the operator may have dragged the header
// sections into.
QStringList TVirtualTreeAdapter::VisibleCaptions() const
{
    QStringList captions;
    for (const TGridModel::TColumn &column : FModel->FColumns)
        if (column.visible)
            captions << column.caption;
    return captions;
}

QStringList TVirtualTreeAdapter::VisibleCells(int ARow) const
{
    QStringList cells;
    for (size_t c = 0; c < FModel->FColumns.size(); ++c)
        if (FModel->FColumns[c].visible)
            cells << GetCell(static_cast<int>(c), ARow);
    return cells;
}

void TVirtualTreeAdapter::HeaderClick(Qt::MouseButton button, int column)
{
    if (FIsSort && button == Qt::LeftButton && column >= 0) {
        FSortColumn = column;
        // The direction flips on every left click, even on a new column: starting from ascending,
        // the first click on any column sorts it descending.
        FSortDirection = FSortDirection == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        Sort();
    }
    // The header flips its own arrow on a click; it shows the adapter's state instead.
    FVST->horizontalHeader()->setSortIndicator(FSortColumn, FSortDirection);
}

void TVirtualTreeAdapter::Sort()
{
    // A sort of one row or none would change nothing, so the layout signals are skipped.
    if (FSortColumn >= 0 && GetRowCount() > 1)
        FModel->Sort(FSortColumn, FSortDirection == Qt::DescendingOrder);
}

// --- Export ---------------------------------------------------------------------------------------

namespace {

// The same columns and rows as the text file, as a workbook whose cells are all text.
void ExportToXlsx(const TVirtualTreeAdapter &grid, const QString &path)
{
    // All rows are collected in memory first, because WriteXlsx takes the whole table at once.
    QList<QStringList> rows;
    rows.reserve(grid.GetRowCount());
    for (int row = 0; row < grid.GetRowCount(); ++row)
        rows << grid.VisibleCells(row);
    try {
        WriteXlsx(path, grid.VisibleCaptions(), rows);
    } catch (const ESheetWriteError &e) {
        // The sheet writer's error is rethrown as EInOutError, so callers catch one kind of
        // failure for both formats.
        throw EInOutError(QString::fromUtf8(e.what()));
    }
}

} // namespace

void ExportToTxt(const TVirtualTreeAdapter &grid, const QString &fileName)
{
    const QString path = AskSaveFileName(ExportFilter, QStringLiteral("txt"), fileName);
    // An empty name means the operator cancelled the dialog.
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path) && !ShowConfirm(QStringLiteral("该文件已经存在，要覆盖吗？")))
        return;
    // The format follows the chosen name's ending, not the filter selected in the dialog.
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        ExportToXlsx(grid, path);
        return;
    }

    // Written to a side file that replaces the old one only once it is complete: a full disk or a pulled
    // memory stick leaves the previous export as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("不能创建文件“%1”：%2").arg(path, file.errorString()));
    // The buffer starts with the header line of captions; rows are appended after it.
    QByteArray buffer = EncodeExportText(ExportLine(grid.VisibleCaptions()));
    auto flush = [&] {
        // A short write cancels the save file, so the later commit never replaces the old export
        // with a partial one.
        if (file.write(buffer) != buffer.size()) {
            const QString error = file.errorString();
            file.cancelWriting();
            throw EInOutError(QStringLiteral("不能写入文件“%1”：%2，原来的文件没有改变").arg(path, error));
        }
        buffer.clear();
    };
    for (int row = 0; row < grid.GetRowCount(); ++row) {
        buffer += EncodeExportText(ExportLine(grid.VisibleCells(row)));
        // Rows are written in chunks of about 64 KiB, so a long list is never held whole in
        // memory.
        if (buffer.size() >= 64 * 1024)
            flush();
    }
    flush();
    // Only a successful commit replaces the existing file with the new one.
    if (!file.commit())
        throw EInOutError(QStringLiteral("不能写入文件“%1”：%2，原来的文件没有改变").arg(path, file.errorString()));
}

#include "uVirtualTreeHelper.moc"
