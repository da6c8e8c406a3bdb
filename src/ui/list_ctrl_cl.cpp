// CListCtrlCl and CItemEditEx: the parameter table and its in-place value editor.
#include "ui/list_ctrl_cl.h"

#include "ui/header_ctrl_cl.h"
#include "ui/param_record.h"
#include "ui/qt_colour.h"
#include "ui/qt_text.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The list's font height until SetFontHeight changes it; the constructor applies it.
constexpr int kDefaultFontHeight = 15;
// The editor leaves this much of the cell's right end uncovered, pixels.
constexpr int kEditorRightGap = 16;
// Cell text starts this far inside the cell; the first column's starts further left.
constexpr int kTextInset = 1;
// With the inset of 1 and this shift of 2, text in the first column starts 1 pixel left of its
// cell's edge and ends 3 pixels short of the right edge; other columns keep 1 pixel on each side.
constexpr int kFirstColumnShift = 2;

// The editor's key handling and the delegate's event filter both use this test, so they agree on
// which keys end an edit.
bool EndsEdit(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Escape || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// Draws the cells as the list's owner drawing does and makes the value column's editor.
class ListCellDelegate : public QStyledItemDelegate {
public:
    explicit ListCellDelegate(CListCtrlCl* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cell under the editor is painted plain white with no text, so the old value does not
        // show in the 16-pixel strip the editor leaves uncovered.
        if (index == list_->EditedCell()) {
            painter->fillRect(option.rect, Qt::white);
            return;
        }
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QPalette& palette = list_->palette();
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        // Unselected text takes the list's own text colour, and selected text takes the palette's
        // highlighted-text colour.
        painter->setPen(selected ? palette.highlightedText().color() : ToQColor(list_->GetTextColor()));
        painter->setFont(list_->font());
        const Qt::Alignment alignment = ColumnAlignment(list_->Alignment(), index.column());
        painter->drawText(CListCtrlCl::CellTextRect(option.rect, index.column()), (alignment | Qt::AlignVCenter).toInt(),
                          index.data().toString());
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Only the value column gets an editor; InsertItem also makes the other columns' cells not
        // editable.
        if (index.column() != CListCtrlCl::kValueColumn) return nullptr;
        auto* editor = new CItemEditEx(parent);
        editor->setFont(list_->font());
        // Recording the edited cell makes paint blank it and lets CListCtrlCl::EndEdit find the
        // editor.
        list_->SetEditedCell(index);
        // createEditor is const, but the lambda must emit this delegate's signals.
        ListCellDelegate* self = const_cast<ListCellDelegate*>(this);
        // The order matters: commitData runs setModelData, which reads the editor's text, and only
        // then does closeEditor close the editor.
        connect(editor, &CItemEditEx::EditEnded, self, [self, editor] {
            emit self->commitData(editor);
            self->list_->SetEditedCell(QModelIndex());
            emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
        });
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* edit = static_cast<CItemEditEx*>(editor);
        edit->setText(index.data().toString());
        // Puts the cursor after the last character without selecting the text.
        edit->end(false);
    }

    // Parses the text into the row's record and shows the record's value: a value the record
    // refuses leaves both as they were.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString text = static_cast<CItemEditEx*>(editor)->text();
        ParamRecord* record = list_->GetItemData(index.row());
        // A row without a record just keeps the typed text.
        if (record == nullptr) {
            model->setData(index, text);
            return;
        }
        // The cell is rewritten from the record, so it shows the value as stored; text the record
        // refuses leaves the record unchanged, and the cell goes back to the old value.
        ParseParamValue(*record, ToCString(text));
        model->setData(index, ToQString(FormatParamValue(*record)));
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        QRect rect = option.rect;
        // The editor is one font line high and centred in the cell: a 20-pixel row with a 15-pixel
        // line puts its top (20-15)/2 = 2 pixels down.
        rect.setRight(rect.right() - kEditorRightGap);
        const int height = editor->fontMetrics().height();
        rect.setTop(rect.top() + (rect.height() - height) / 2);
        rect.setHeight(height);
        editor->setGeometry(rect);
    }

protected:
    // Focus loss and the keys that end the edit are the editor's own.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Returning false hands focus loss and the ending keys to CItemEditEx's own handlers
        // instead of the base delegate's filter, so every way an edit ends goes through EditEnded
        // and commits the text.
        if (event->type() == QEvent::FocusOut) return false;
        if (event->type() == QEvent::KeyPress && EndsEdit(static_cast<const QKeyEvent&>(*event))) return false;
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    CListCtrlCl* list_;
};

}  // namespace

CItemEditEx::CItemEditEx(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("itemEdit"));
    setFrame(false);
}

void CItemEditEx::EndEdit()
{
    // The guard makes the edit end only once, so the focus loss that comes when the closed editor
    // is hidden commits nothing a second time.
    if (ended_) return;
    ended_ = true;
    emit EditEnded();
}

void CItemEditEx::focusOutEvent(QFocusEvent* event)
{
    // The base handler runs first, so the line edit finishes its own focus handling before
    // EditEnded can close it.
    QLineEdit::focusOutEvent(event);
    EndEdit();
}

// Escape keeps the typed text: it ends the edit as a focus change does.
void CItemEditEx::keyPressEvent(QKeyEvent* event)
{
    if (EndsEdit(*event)) {
        // Accepting the key keeps it from reaching the table.
        event->accept();
        EndEdit();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

CListCtrlCl::CListCtrlCl(QWidget* parent)
    : QTableView(parent), model_(new QStandardItemModel(this)), header_(new CHeaderCtrlCl(this))
{
    setModel(model_);
    setHorizontalHeader(header_);
    setItemDelegate(new ListCellDelegate(this));
    verticalHeader()->hide();
    // A minimum section size of 1 lets SetRowHeight set any positive height, and Fixed stops the
    // operator from dragging rows to another height.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::DoubleClicked);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setFrameShadow(QFrame::Sunken);
    SetFontHeight(kDefaultFontHeight);
}

void CListCtrlCl::SetRowHeight(int pixels)
{
    if (pixels > 0) verticalHeader()->setDefaultSectionSize(pixels);
}

void CListCtrlCl::SetFontHeight(int pixels)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixels);
    setFont(font);
}

void CListCtrlCl::InsertColumn(int column, const QString& title, Qt::Alignment alignment, int width)
{
    model_->insertColumn(column);
    model_->setHeaderData(column, Qt::Horizontal, title);
    // Centre is tested before right, and anything else counts as left; the code goes in at the
    // column's position, so the string stays in column order for the header and the delegate.
    const QChar code = alignment.testFlag(Qt::AlignHCenter) ? u'1' : alignment.testFlag(Qt::AlignRight) ? u'2' : u'0';
    alignment_.insert(column, code);
    header_->SetAlignment(alignment_);
    setColumnWidth(column, width);
}

void CListCtrlCl::InsertItem(int row, const QString& text)
{
    QList<QStandardItem*> cells;
    // Cells are made only for columns that already exist, so columns must be inserted before rows;
    // only the value column's cell stays editable.
    for (int column = 0; column < model_->columnCount(); ++column) {
        auto* cell = new QStandardItem();
        if (column != kValueColumn) cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
        cells.append(cell);
    }
    model_->insertRow(row, cells);
    SetItemText(row, 0, text);
}

QRect CListCtrlCl::CellTextRect(const QRect& cell, int column)
{
    QRect text = cell.adjusted(kTextInset, 0, -kTextInset, 0);
    if (column == 0) text.translate(-kFirstColumnShift, 0);
    return text;
}

void CListCtrlCl::WidenColumnToFit(int column)
{
    int widest = 0;
    for (int row = 0; row < model_->rowCount(); ++row)
        widest = std::max(widest, fontMetrics().horizontalAdvance(GetItemText(row, column)));
    // The grid line and the insets of the text take the rest of a cell.
    const int grid = showGrid() ? 1 : 0;
    // This is the width the grid line and text insets take from a cell: a 35-pixel column with a
    // grid gives a text rectangle of 32 (the shift moves it without narrowing it), so 3.
    const int cellExtra = columnWidth(column) - CellTextRect(QRect(0, 0, columnWidth(column) - grid, 1), column).width();
    // An empty table gives no cell demand, so only the current width and the header's title size
    // count.
    const int cellsNeed = model_->rowCount() > 0 ? widest + cellExtra : 0;
    // Widest text 40 pixels plus 3 needs 43; the column ends at the largest of its current width,
    // that need and the header's need, so it never shrinks.
    const int width = std::max({columnWidth(column), cellsNeed, header_->sectionSizeHint(column)});
    if (width != columnWidth(column)) setColumnWidth(column, width);
}

void CListCtrlCl::HeightenRowsToFit()
{
    int tallest = 0;
    for (int row = 0; row < model_->rowCount(); ++row) {
        for (int column = 0; column < model_->columnCount(); ++column) {
            // Laying out one line at unbounded width gives that line's height in the list's font,
            // including any fallback font a script needs; it is rounded up, and the grid line adds
            // 1.
            QTextLayout layout(GetItemText(row, column), font());
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            tallest = std::max(tallest, static_cast<int>(std::ceil(line.height())));
        }
    }
    const int grid = showGrid() ? 1 : 0;
    // Going through the current height means rows can only grow.
    SetRowHeight(std::max(RowHeight(), tallest + grid));
}

int CListCtrlCl::RowHeight() const { return verticalHeader()->defaultSectionSize(); }

void CListCtrlCl::SetItemText(int row, int column, const QString& text) { model_->setData(model_->index(row, column), text); }

QString CListCtrlCl::GetItemText(int row, int column) const { return model_->index(row, column).data().toString(); }

void CListCtrlCl::SetItemData(int row, ParamRecord* record)
{
    // Only a pointer is kept, in column 0's user role; the record is not owned and must outlive
    // the row.
    model_->setData(model_->index(row, 0), QVariant::fromValue(static_cast<void*>(record)), Qt::UserRole);
}

ParamRecord* CListCtrlCl::GetItemData(int row) const
{
    return static_cast<ParamRecord*>(model_->index(row, 0).data(Qt::UserRole).value<void*>());
}

int CListCtrlCl::GetItemCount() const { return model_->rowCount(); }

void CListCtrlCl::EndEdit()
{
    if (!editedCell_.isValid()) return;
    // qobject_cast yields null for anything at the cell that is not a CItemEditEx, and then
    // nothing ends.
    if (auto* editor = qobject_cast<CItemEditEx*>(indexWidget(editedCell_))) editor->EndEdit();
}

void CListCtrlCl::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    // indexAt gives an invalid index (row -1) outside the rows; queuing the signal lets the base
    // press handling, selection included, finish first.
    const int row = indexAt(event->position().toPoint()).row();
    QMetaObject::invokeMethod(this, [this, row] { emit ListCtrlClick(row); }, Qt::QueuedConnection);
}
