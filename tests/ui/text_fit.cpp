// The walk that measures every text a window shows against the room it has.
#include "text_fit.h"

#include "ui/header_ctrl_cl.h"
#include "ui/list_ctrl_cl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <map>

namespace corvane_test {
namespace {

// The text as drawn: a single '&' marks a mnemonic and is not shown, "&&" shows one '&'.
QString WithoutMnemonic(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

// The advance of the widest line of text.
int WidestLine(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(u'\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

QString Where(const QWidget& widget, const QString& part = QString())
{
    QString where = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty()) where += u'#' + widget.objectName();
    if (!part.isEmpty()) where += u' ' + part;
    return where;
}

void AddLabel(QLabel& label, std::vector<ShownText>& out)
{
    const QString text = label.text();
    if (text.isEmpty()) return;
    const QFontMetrics metrics = label.fontMetrics();
    QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    const int indent = label.indent() >= 0 ? label.indent() : (label.frameWidth() > 0 ? metrics.horizontalAdvance(u'x') / 2 : 0);
    room.setWidth(room.width() - indent);
    const bool rich = label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (label.wordWrap()) {
        // A wrapped label needs the height of its lines and the width of its longest word.
        int longestWord = 0;
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
        out.push_back({Where(label), text, longestWord, room.width(), label.heightForWidth(label.width()), label.height()});
        return;
    }
    int need = 0;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        need = static_cast<int>(document.idealWidth() + 0.5);
    } else {
        need = WidestLine(metrics, text);
    }
    out.push_back({Where(label), text, need, room.width()});
}

// A push button, check box or radio button: the text and icon against the contents rectangle
// its style draws them in.
void AddButton(QAbstractButton& button, QStyle::SubElement contents, std::vector<ShownText>& out)
{
    const QString text = button.text();
    if (text.isEmpty()) return;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = button.rect();
    option.text = text;
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    int need = WidestLine(button.fontMetrics(), WithoutMnemonic(text));
    if (!button.icon().isNull()) need += button.iconSize().width() + 4;
    out.push_back({Where(button), text, need, room.width()});
}

void AddGroupBox(QGroupBox& box, std::vector<ShownText>& out)
{
    if (box.title().isEmpty()) return;
    // The style keeps the title 8 pixels inside a framed box and draws it with a space after.
    const int margin = box.isFlat() ? 0 : 8;
    int need = box.fontMetrics().horizontalAdvance(WithoutMnemonic(box.title()) + u' ');
    if (box.isCheckable()) need += box.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &box) + 6;
    out.push_back({Where(box), box.title(), need, box.width() - 2 * margin});
}

void AddTabs(QTabBar& bar, std::vector<ShownText>& out)
{
    // Scroll arrows cover the tabs under them: the tabs have the room left of the arrows.
    int usableRight = bar.width();
    for (QToolButton* arrow : bar.findChildren<QToolButton*>())
        if (arrow->isVisible()) usableRight = std::min(usableRight, arrow->x());
    for (int i = 0; i < bar.count(); ++i) {
        QStyleOptionTab option;
        option.initFrom(&bar);
        option.rect = bar.tabRect(i);
        option.text = bar.tabText(i);
        option.shape = bar.shape();
        option.icon = bar.tabIcon(i);
        option.iconSize = bar.iconSize();
        QRect text = bar.style()->subElementRect(QStyle::SE_TabBarTabText, &option, &bar);
        text.setRight(std::min(text.right(), usableRight - 1));
        const int need = bar.fontMetrics().horizontalAdvance(WithoutMnemonic(bar.tabText(i)));
        out.push_back({Where(bar, QStringLiteral("tab %1").arg(i)), bar.tabText(i), need, std::max(0, text.width())});
    }
}

// The part of text, the place a column's text is drawn in, that its pane shows: a column that
// begins inside the pane, paneWidth wide, and ends past its edge is cut off there (kCutsOff),
// so its text has the room up to the edge. A column wholly past the edge is read by scrolling
// to it, and keeps its own room.
QRect WithinPane(QRect text, const QRect& column, int paneWidth, PaneEdge paneEdge)
{
    if (paneEdge == PaneEdge::kCutsOff && column.left() < paneWidth) text.setRight(std::min(text.right(), paneWidth - 1));
    return text;
}

void AddHeader(QHeaderView& header, PaneEdge paneEdge, std::vector<ShownText>& out)
{
    if (header.orientation() != Qt::Horizontal || header.model() == nullptr) return;
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    for (int section = 0; section < header.count(); ++section) {
        if (header.isSectionHidden(section)) continue;
        const QString title = header.model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        if (title.isEmpty()) continue;
        // An owner-drawn header says where it draws a title; the style's keeps a margin each side.
        const QRect sectionRect(header.sectionViewportPosition(section), 0, header.sectionSize(section), header.height());
        const auto* owner = qobject_cast<const CHeaderCtrlCl*>(&header);
        const QRect titleRect = owner ? owner->TitleRect(sectionRect, section) : sectionRect.adjusted(margin, 0, -margin, 0);
        const int room = WithinPane(titleRect, sectionRect, header.viewport()->width(), paneEdge).width();
        out.push_back({Where(header, QStringLiteral("section %1").arg(section)), title, header.fontMetrics().horizontalAdvance(title), room});
    }
}

// Whether the view shows text whole as the tip of the cell at index when the pointer rests
// on it.
bool ToolTipShowsWhole(QAbstractItemView& view, const QModelIndex& index, const QString& text)
{
    const QRect cell = view.visualRect(index);
    if (cell.isEmpty()) return false;
    const QPoint at = cell.center();
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &help);
    const bool whole = QToolTip::isVisible() && QToolTip::text() == text;
    QToolTip::hideText();
    return whole;
}

// Where the style draws a cell's text: its text element less the margin it keeps each side.
QRect StyleTextRect(const QAbstractItemView& view, const QStyleOptionViewItem& option)
{
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, &view) + 1;
    return view.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &view).adjusted(margin, 0, -margin, 0);
}

void AddCells(QAbstractItemView& view, PaneEdge paneEdge, std::vector<ShownText>& out)
{
    const QAbstractItemModel* model = view.model();
    if (model == nullptr) return;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (view.visualRect(index).width() <= 0) continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            QStyleOptionViewItem option;
            option.initFrom(view.viewport());
            option.rect = view.visualRect(index);
            option.text = text;
            option.features = QStyleOptionViewItem::HasDisplay;
            if (index.data(Qt::CheckStateRole).isValid()) option.features |= QStyleOptionViewItem::HasCheckIndicator;
            const QVariant font = index.data(Qt::FontRole);
            option.font = font.isValid() ? font.value<QFont>() : view.font();
            // An owner-drawn list says where it draws a cell's text.
            const auto* owner = qobject_cast<const CListCtrlCl*>(&view);
            const QRect room = WithinPane(owner ? CListCtrlCl::CellTextRect(option.rect, column) : StyleTextRect(view, option),
                                          option.rect, view.viewport()->width(), paneEdge);
            // A cell holds one line of its text, as tall as the fonts that draw it make it.
            QTextLayout layout(text, option.font);
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            ShownText shown{Where(view, QStringLiteral("cell %1,%2").arg(row).arg(column)), text,
                            QFontMetrics(option.font).horizontalAdvance(text), room.width(),
                            static_cast<int>(std::ceil(line.height())), room.height()};
            if (shown.needPx > shown.roomPx) shown.toolTipShowsWhole = ToolTipShowsWhole(view, index, text);
            out.push_back(shown);
        }
    }
}

void AddComboItems(QComboBox& combo, std::vector<ShownText>& out)
{
    // An editable drop-down holds typed values (addresses), not texts of the program.
    if (combo.isEditable()) return;
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.rect = combo.rect();
    option.frame = combo.hasFrame();
    option.subControls = QStyle::SC_All;
    // The style draws the current text one pixel inside the edit field.
    const int room = combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo).width() - 2;
    for (int i = 0; i < combo.count(); ++i)
        out.push_back({Where(combo, QStringLiteral("item %1").arg(i)), combo.itemText(i),
                       combo.fontMetrics().horizontalAdvance(combo.itemText(i)), room});
}

}  // namespace

std::vector<ShownText> WalkShownTexts(QWidget& root, PaneEdge paneEdge)
{
    std::vector<ShownText> out;
    QList<QWidget*> widgets{&root};
    widgets += root.findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(&root) && widget != &root) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            AddLabel(*label, out);
        } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            AddButton(*check, QStyle::SE_CheckBoxContents, out);
        } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            AddButton(*radio, QStyle::SE_RadioButtonContents, out);
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            AddButton(*button, QStyle::SE_PushButtonContents, out);
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            AddGroupBox(*box, out);
        } else if (auto* bar = qobject_cast<QTabBar*>(widget)) {
            AddTabs(*bar, out);
        } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            AddHeader(*header, paneEdge, out);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            AddComboItems(*combo, out);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            // A drop-down's own list is walked as the drop-down's items.
            if (qobject_cast<QComboBox*>(view->parentWidget() ? view->parentWidget()->parentWidget() : nullptr) == nullptr)
                AddCells(*view, paneEdge, out);
        }
    }
    return out;
}

std::vector<ShownText> WalkMenuTexts(QMenu& menu)
{
    std::vector<ShownText> out;
    const QFontMetrics metrics = menu.fontMetrics();
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        const QString text = WithoutMnemonic(action->text().section(u'\t', 0, 0));
        out.push_back({Where(menu, QStringLiteral("item")), action->text(), metrics.horizontalAdvance(text),
                       menu.actionGeometry(action).width()});
    }
    return out;
}

QStringList Misfits(const std::vector<ShownText>& walk)
{
    QStringList lines;
    for (const ShownText& shown : walk) {
        if (shown.needHeightPx > shown.roomHeightPx)
            lines << QStringLiteral("%1: \"%2\" needs %3 px of height, has %4")
                         .arg(shown.where, shown.text)
                         .arg(shown.needHeightPx)
                         .arg(shown.roomHeightPx);
        if (shown.needPx <= shown.roomPx || shown.toolTipShowsWhole) continue;
        lines << QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(shown.where, shown.text).arg(shown.needPx).arg(shown.roomPx);
    }
    return lines;
}

QStringList SameTextForDifferentTexts(const std::vector<ShownText>& walk, const std::vector<ShownText>& reference)
{
    if (walk.size() != reference.size())
        return {QStringLiteral("the window shows %1 texts, in the reference language %2").arg(walk.size()).arg(reference.size())};
    QStringList lines;
    std::map<QString, size_t> first;  // each text's first place
    for (size_t i = 0; i < walk.size(); ++i) {
        const auto [at, added] = first.try_emplace(walk[i].text, i);
        if (added) continue;
        const size_t j = at->second;
        if (reference[i].text == reference[j].text) continue;
        lines << QStringLiteral("\"%1\" at %2 and %3 (\"%4\" and \"%5\")")
                     .arg(walk[i].text, walk[j].where, walk[i].where, reference[j].text, reference[i].text);
    }
    return lines;
}

}  // namespace corvane_test
