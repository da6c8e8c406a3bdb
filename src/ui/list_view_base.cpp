// The report list model and view shared by the job list and machine list.
#include "ui/list_view_base.h"

#include "ui/qt_text.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

// The column fills the room the other columns leave, but never goes below its own width: viewport
// 800, others 600, own 150 gives 200; others 700 gives 150.
int FreeRoomColumnWidth(int viewportWidth, int otherColumnsWidth, int ownWidth)
{
    return std::max(ownWidth, viewportWidth - otherColumnsWidth);
}

ReportListModel::ReportListModel(std::vector<ListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{
}

int ReportListModel::InsertRow(int row, const CString& text, void* itemData)
{
    // A row out of range, such as -1 or past the end, appends instead; the caller gets the row
    // actually used.
    if (row < 0 || row > RowCount()) row = RowCount();
    // The vector changes only between begin and end, so attached views see a consistent row count.
    beginInsertRows(QModelIndex(), row, row);
    Row inserted;
    // Only the first column gets text; the other texts start empty.
    inserted.texts[0] = text;
    inserted.itemData = itemData;
    rows_.insert(rows_.begin() + row, inserted);
    endInsertRows();
    return row;
}

void ReportListModel::RemoveRow(int row)
{
    if (!HasRow(row)) return;
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

CString ReportListModel::GetItemText(int row, int column) const
{
    // Columns are checked against kListColumnCount, the fixed size of a row's text array, not
    // against the number of columns shown.
    if (!HasRow(row) || column < 0 || column >= kListColumnCount) return CString();
    return rows_[static_cast<size_t>(row)].texts[static_cast<size_t>(column)];
}

void ReportListModel::SetItemText(int row, int column, const CString& text)
{
    if (!HasRow(row) || column < 0 || column >= kListColumnCount) return;
    rows_[static_cast<size_t>(row)].texts[static_cast<size_t>(column)] = text;
    const QModelIndex cell = index(row, column);
    // Only this cell's display role is reported changed, so views repaint just that cell.
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

ListRowTexts ReportListModel::GetRowTexts(int row) const
{
    // A missing row gives empty texts.
    return HasRow(row) ? rows_[static_cast<size_t>(row)].texts : ListRowTexts{};
}

void ReportListModel::SetItemData(int row, void* itemData)
{
    if (HasRow(row)) rows_[static_cast<size_t>(row)].itemData = itemData;
}

// Unlike the operator's paths, this never calls the operator-check handler; true only when the
// state changed.
bool ReportListModel::SetCheck(int row, int checked) { return WriteCheck(row, checked != 0); }

// The flip always changes the state, so the handler always hears of it.
void ReportListModel::ToggleCheckByOperator(int row)
{
    if (!HasRow(row)) return;
    const bool checked = !rows_[static_cast<size_t>(row)].checked;
    WriteCheck(row, checked);
    if (onOperatorCheck_) onOperatorCheck_(row, checked);
}

bool ReportListModel::WriteCheck(int row, bool checked)
{
    // A missing row or an unchanged state returns false with no signal, which lets setData skip
    // the handler.
    if (!HasRow(row) || rows_[static_cast<size_t>(row)].checked == checked) return false;
    rows_[static_cast<size_t>(row)].checked = checked;
    const QModelIndex cell = index(row, 0);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
    return true;
}

// A flat table: no index has child rows.
int ReportListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int ReportListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !HasRow(index.row())) return {};
    // Text can come from any column, but only column 0 has a check state.
    if (role == Qt::DisplayRole) return ToQString(GetItemText(index.row(), index.column()));
    if (role == Qt::CheckStateRole && index.column() == 0)
        return rows_[static_cast<size_t>(index.row())].checked ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool ReportListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only column 0's check state can be written through the model; anything else is refused.
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || !HasRow(index.row())) return false;
    const bool checked = value.toInt() == Qt::Checked;
    // Writing the state a row already has still reports success but tells no handler.
    if (!WriteCheck(index.row(), checked)) return true;
    if (onOperatorCheck_) onOperatorCheck_(index.row(), checked);
    return true;
}

Qt::ItemFlags ReportListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags itemFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only column 0 is checkable, and no cell is editable.
    if (index.column() == 0) itemFlags |= Qt::ItemIsUserCheckable;
    return itemFlags;
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal header has titles; out-of-range sections give none.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(columns_.size()))
        return {};
    return ToQString(columns_[static_cast<size_t>(section)].header);
}

CListViewBase::CListViewBase(std::vector<ListColumn> columns, QAbstractItemView::SelectionMode selection,
                             QWidget* parent)
    : QTreeView(parent), model_(new ReportListModel(std::move(columns), this))
{
    setModel(model_);
    // A tree view used as a flat list: no branch decoration or expanding, and uniform row heights
    // speed up layout.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(selection);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(false);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(false);
    // A title wider than its column's width widens the column: a header reads whole.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header());
    for (size_t c = 0; c < model_->Columns().size(); ++c) {
        const ListColumn& column = model_->Columns()[c];
        // A title needs its advance plus the style's header margin on each side; a 60-pixel column
        // with a 70-pixel title gets 70 plus both margins.
        const int titleWidth = header()->fontMetrics().horizontalAdvance(ToQString(column.header)) + 2 * margin;
        setColumnWidth(static_cast<int>(c), std::max(column.widthPx, titleWidth));
    }
    // Any other column's resize refits the free-room column; its own resize is skipped because
    // FitFreeRoomColumn resizes it and would set this off again.
    connect(header(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column != freeRoomColumn_) FitFreeRoomColumn();
    });
    // Only the operator's checks, by click or Space, reach OnOperatorCheck; SetCheck does not.
    model_->SetOperatorCheckHandler([this](int row, bool checked) { OnOperatorCheck(row, checked); });
}

int CListViewBase::GetSelectedIndex() const
{
    const CArray<int32_t> rows = SelectedRows();
    // The lowest selected row, since SelectedRows sorts; -1 with no selection.
    return rows.GetSize() > 0 ? rows[0] : -1;
}

void* CListViewBase::GetSelectedItemData() const { return model_->GetItemData(GetSelectedIndex()); }

CArray<int32_t> CListViewBase::SelectedRows() const
{
    std::vector<int32_t> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    // Rows are sorted, so callers get them in ascending order whatever order they were selected
    // in.
    std::sort(rows.begin(), rows.end());
    CArray<int32_t> sorted;
    for (int32_t row : rows) sorted.Add(row);
    return sorted;
}

void CListViewBase::SelectOnly(int row)
{
    if (!model_->HasRow(row)) return;
    const QModelIndex cell = model_->index(row, 0);
    // ClearAndSelect with Rows makes this the only selected row and the current one; then it is
    // scrolled into view. A missing row changes nothing.
    selectionModel()->setCurrentIndex(
        cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(cell);
}

void CListViewBase::SetFreeRoomColumn(int column)
{
    freeRoomColumn_ = column;
    // The column's width at this moment becomes the least it is ever given.
    freeRoomColumnWidth_ = columnWidth(column);
    FitFreeRoomColumn();
}

void CListViewBase::FitFreeRoomColumn()
{
    // -1 means no column is set to fill the room.
    if (freeRoomColumn_ < 0) return;
    int others = 0;
    for (int c = 0; c < header()->count(); ++c)
        if (c != freeRoomColumn_ && !isColumnHidden(c)) others += columnWidth(c);
    const int width = FreeRoomColumnWidth(viewport()->width(), others, freeRoomColumnWidth_);
    // The width is set only when it differs, which avoids needless resize signals.
    if (width != columnWidth(freeRoomColumn_)) setColumnWidth(freeRoomColumn_, width);
}

void CListViewBase::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // Runs after the base handler, so the viewport already has its new width.
    FitFreeRoomColumn();
}

bool CListViewBase::CellElides(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.text = index.data(Qt::DisplayRole).toString();
    option.features |= QStyleOptionViewItem::HasDisplay;
    // The option is filled as the view fills it to paint, check box included, so the style reports
    // the same text room it paints into.
    if (index.data(Qt::CheckStateRole).isValid()) option.features |= QStyleOptionViewItem::HasCheckIndicator;
    // The style draws the text inside its text element less a margin on each side, and elides
    // it to that room.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, this) + 1;
    const QRect room = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this).adjusted(margin, 0, -margin, 0);
    // The whole text is measured against that room; wider means the painted cell is elided.
    return option.fontMetrics.horizontalAdvance(option.text) > room.width();
}

bool CListViewBase::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return QTreeView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    // A tooltip shows a cell's full text only when it is elided; elsewhere any open tooltip is
    // hidden, and the event counts as handled either way.
    if (index.isValid() && CellElides(index))
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport(), visualRect(index));
    else
        QToolTip::hideText();
    return true;
}

int CListViewBase::RowAt(const QPoint& viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    return index.isValid() ? index.row() : -1;
}

void CListViewBase::keyPressEvent(QKeyEvent* event)
{
    // Space without modifiers toggles the current row's check as an operator action, even with no
    // selection; Space with modifiers goes to the base.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (currentIndex().isValid()) model_->ToggleCheckByOperator(currentIndex().row());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CListViewBase::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int row = RowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        // A left double click first gets the base handling, then OnLeftDoubleClick for a row under
        // the pointer.
        QTreeView::mouseDoubleClickEvent(event);
        if (row >= 0) OnLeftDoubleClick(row);
    } else if (event->button() == Qt::RightButton) {
        // A right double click is kept from the base view; only OnRightDoubleClick sees it, and
        // only on a row.
        event->accept();
        if (row >= 0) OnRightDoubleClick(row);
    } else {
        QTreeView::mouseDoubleClickEvent(event);
    }
}

void CListViewBase::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    // Only a right-button release runs OnRightClick, after the base handling, and only over a row.
    if (event->button() != Qt::RightButton) return;
    const int row = RowAt(event->position().toPoint());
    if (row >= 0) OnRightClick(row);
}
