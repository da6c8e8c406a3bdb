// The texts a window shows and the room each has: a walk over a window's widgets that measures
// every label, button, check box, radio button, group title, tab, header section, drop-down
// item, menu item and list cell with QFontMetrics::horizontalAdvance in the widget's own font,
// against the contents rectangle its style draws the text in, up to the edge of the list's
// pane for a column that runs past it; a list cell and a wrapped label also by the height of
// their lines (Thai lines are taller than Latin and Chinese ones).
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QMenu;
class QWidget;

namespace corvane_test {

// One text a widget shows.
struct ShownText {
    QString where;    // the widget's class and object name, and the part (tab, section, cell)
    QString text;     // the whole text
    int needPx = 0;   // the width the text needs (for a wrapped label, its longest word)
    int roomPx = 0;   // the width its place gives it
    int needHeightPx = 0;  // the height its lines need; 0 where the height is not measured
    int roomHeightPx = 0;  // the height its place gives it
    bool toolTipShowsWhole = false;  // a list cell that elides and shows its whole text as its tip
};

// What a list column that begins inside its list's pane and ends past the pane's edge gives
// its texts: the room up to the edge, as at a window's own size, where the panes have the
// widths they were laid out for; or the column's own room, as in a window shrunk below those
// widths, whose panes are read by scrolling them.
enum class PaneEdge { kCutsOff, kScrolls };

// The texts root and its visible children show, in the order the widgets were made (so two
// walks of one window built in two languages pair up text by text).
std::vector<ShownText> WalkShownTexts(QWidget& root, PaneEdge paneEdge = PaneEdge::kCutsOff);
// The texts the items of a menu show.
std::vector<ShownText> WalkMenuTexts(QMenu& menu);

// One line per text that needs more room than it has (a list cell may elide when its tip
// shows it whole).
QStringList Misfits(const std::vector<ShownText>& walk);

// One line per pair of places that show the same text in walk while they show different texts
// in reference, the walk of the same window in another language: two different string ids
// with one text. A reference of another length (the window differs) is one line as well.
QStringList SameTextForDifferentTexts(const std::vector<ShownText>& walk, const std::vector<ShownText>& reference);

}  // namespace corvane_test
