// CDlgListCL: the parameter table dialog.
#include "ui/dlg_list_cl.h"

#include "platform/message_box.h"
#include "ui/header_ctrl_cl.h"
#include "ui/job_dialog_widgets.h"
#include "ui/list_ctrl_cl.h"
#include "ui/param_record.h"
#include "ui/qt_text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Starting sizes only: FitToRows can widen columns and raise the row height past these, and the
// name column's width comes from the caller instead.
constexpr int kRowHeight = 20;
constexpr double kHeaderHeightScale = 1.5;
constexpr int kHeaderFontHeight = 16;
constexpr int kListFontHeight = 15;
constexpr int kNumberColumnWidth = 35;
constexpr int kValueColumnWidth = 150;
constexpr int kColumnCount = 3;

}  // namespace

CDlgListCL::CDlgListCL(ParamRecord* records, int count, int nameWidth, const QString& title, QWidget* parent)
    : QDialog(parent), records_(records), count_(count), list_(new CListCtrlCl(this)), description_(new QLabel(this))
{
    setModal(true);
    setWindowTitle(title);
    list_->setObjectName(QStringLiteral("list"));
    description_->setObjectName(QStringLiteral("description"));
    description_->setWordWrap(true);
    list_->SetRowHeight(kRowHeight);
    // The header's height is its default size hint times 1.5 (see CHeaderCtrlCl::sizeHint).
    list_->Header()->SetHeight(kHeaderHeightScale);
    list_->Header()->SetFontHeight(kHeaderFontHeight);
    list_->SetFontHeight(kListFontHeight);
    list_->InsertColumn(0, ResText(StringId::kParamNumberColumn), Qt::AlignLeft, kNumberColumnWidth);
    list_->InsertColumn(1, ResText(StringId::kParamNameColumn), Qt::AlignLeft, nameWidth);
    list_->InsertColumn(2, ResText(StringId::kParamValueColumn), Qt::AlignLeft, kValueColumnWidth);
    // The number column counts from 1 (row 0 reads "1"), and each row points at its own record, so
    // an edit parses straight into the caller's records_[row].
    for (int row = 0; row < count_; ++row) {
        list_->InsertItem(row, QString::number(row + 1));
        list_->SetItemText(row, 1, ToQString(records_[row].name));
        list_->SetItemText(row, 2, ToQString(FormatParamValue(records_[row])));
        list_->SetItemData(row, &records_[row]);
    }
    connect(list_, &CListCtrlCl::ListCtrlClick, this, &CDlgListCL::OnListCtrlClick);
    // This runs after every row is in, because widths and heights are measured from the cell
    // texts, and before the layout is built, so the minimum sizes it sets bound the layout.
    FitToRows();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(description_);
    // An edit still open when OK is pressed is taken first.
    connect(AddOkCancelButtons(*this, layout), &QDialogButtonBox::accepted, this, [this] {
        list_->EndEdit();
        accept();
    });
}

void CDlgListCL::FitToRows()
{
    // A column narrower than its title or its widest cell would cut a text off (every name at
    // the Chinese width): it widens.
    int width = 2 * list_->frameWidth();
    for (int column = 0; column < kColumnCount; ++column) {
        list_->WidenColumnToFit(column);
        width += list_->columnWidth(column);
    }
    // Every row holds its tallest line, and every row and column shows without scrolling.
    list_->HeightenRowsToFit();
    // With 10 rows at 20 pixels the rows need 200 pixels, plus the header's scaled height and the
    // frame top and bottom.
    const int height = 2 * list_->frameWidth() + list_->Header()->sizeHint().height() + count_ * list_->RowHeight();
    list_->setMinimumSize(width, height);
    // The description area holds the longest description at the list's width.
    int descriptionHeight = 0;
    // Each description is wrapped at the list's width in an area 65536 pixels high, so only its
    // wrapped height counts; an empty table leaves the area 0 high.
    for (int row = 0; row < count_; ++row)
        descriptionHeight = std::max(descriptionHeight, description_->fontMetrics()
                                                            .boundingRect(QRect(0, 0, width, 1 << 16), Qt::TextWordWrap,
                                                                          ToQString(records_[row].description))
                                                            .height());
    description_->setMinimumSize(width, descriptionHeight);
}

// Anything other than an accept, such as Cancel or closing the window, gives IDCANCEL.
int CDlgListCL::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

void CDlgListCL::OnListCtrlClick(int row)
{
    // A click outside the rows (row -1) clears the description.
    description_->setText(row >= 0 && row < count_ ? ToQString(records_[row].description) : QString());
}
