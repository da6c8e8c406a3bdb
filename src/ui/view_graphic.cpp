// The preview view: painting through the picture, the tools' mouse and key handling, the
// view's commands, and the pane that holds it.
#include "ui/view_graphic.h"

#include "app/doc_corvane.h"
#include "app/list_lines.h"
#include "app/list_rows.h"
#include "app/print_task.h"
#include "platform/cdc_painter.h"
#include "plotmodel/intersection.h"
#include "plotmodel/plot_shape.h"
#include "plotmodel/plot_shape_cut_list.h"
#include "preprocess/plot_loop.h"
#include "ui/preview_paint.h"
#include "ui/view_dialogs.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>

namespace {

// Zoom factors of the zoom tools and the wheel.
constexpr double kZoomInFactor = 1.6666666;
// Each pair undoes the other: 1.6666666 × 0.6 and 1.25 × 0.8 are both about 1, so zooming in and
// then out at the same point comes back close to the first scale.
constexpr double kZoomOutFactor = 0.6;
constexpr double kWheelForwardFactor = 1.25;
constexpr double kWheelBackFactor = 0.8;

// keyPressEvent turns the Escape key into this code, so OnCharacter handles it like any typed
// character.
constexpr char16_t kEscape = 27;

// Colours of mau index 1 to 5 for the hover highlight, and of a hovered shape already selected.
constexpr std::array<COLORREF, 5> kRoleColours{RGB(255, 0, 0), RGB(0, 0, 0), RGB(255, 255, 0), RGB(0, 0, 255),
                                               RGB(0, 255, 0)};
// OnMenuSelect uses this in place of the mau colour when the hovered shape is already in the
// selection.
constexpr COLORREF kSelectedHoverColour = RGB(0, 0, 255);
// DrawCutProgress erases the old line in the background white, redraws the crossed shapes in black
// and the ruler in green, then draws the new line in red.
constexpr COLORREF kEraseColour = RGB(255, 255, 255);
constexpr COLORREF kRedrawColour = RGB(0, 0, 0);
constexpr COLORREF kRulerColour = RGB(0, 255, 0);
constexpr COLORREF kProgressColour = RGB(255, 0, 0);

// The commands the view answers for.
constexpr std::array<int, 14> kViewCommands{ID_PREVIEW_ZOOM_IN, ID_PREVIEW_ZOOM_RECT, ID_PREVIEW_FIT,
                                            ID_PREVIEW_PAN,     ID_PREVIEW_ZOOM_OUT,  ID_PREVIEW_SWAP,
                                            ID_SET_INNER_KNIFE, ID_SET_PEN,           ID_SET_HALF_KNIFE,
                                            ID_SET_OUTER_KNIFE, ID_MOVE_SELECTION,    ID_EDIT_PEN_INDEX,
                                            ID_BATCH_PEN,       ID_RECOGNISE_CONTOURS};

// The selection modes pick shapes with the left button; 11 does when its move is not armed.
bool IsPickingMode(int mode) { return mode >= 4 && mode <= 10; }

// Maps the cursor resource number that CursorResourceOfMode gives for a mode to a Qt cursor shape;
// any number not listed gives the plain arrow.
Qt::CursorShape CursorOfMode(int mode)
{
    switch (CursorResourceOfMode(mode)) {
    case 135: return Qt::OpenHandCursor;
    case 138: return Qt::PointingHandCursor;
    case 137: return Qt::UpArrowCursor;
    case 141: return Qt::CrossCursor;
    default: return Qt::ArrowCursor;
    }
}

// A linear search over the selection or the hits, run once per picked or hovered shape.
bool Contains(const CArray<PlotShape*>& shapes, const PlotShape* shape)
{
    return std::find(shapes.begin(), shapes.end(), shape) != shapes.end();
}

CPoint ToCPoint(QPoint p) { return CPoint(p.x(), p.y()); }
PreviewPoint ToPreviewPoint(QPoint p) { return {static_cast<double>(p.x()), static_cast<double>(p.y())}; }

}  // namespace

// Mouse tracking makes Qt deliver moves with no button held, and mouseMoveEvent uses them to end a
// drag whose release went elsewhere. Every pixel is painted from picture_, so Qt need not clear
// the widget first. Picking is set up here so that a click before any mapping change meets a ready
// state.
CViewGraphic::CViewGraphic(CDocCorvane& doc, QWidget* parent) : QWidget(parent), doc_(doc)
{
    setObjectName(QString::fromLatin1(kObjectName));
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(CursorOfMode(mode_));
    ResetPicking();
}

CViewGraphic::~CViewGraphic()
{
    // The document keeps a plain pointer to its preview. It is cleared only while it still points
    // at this view, so a newer preview stays registered.
    if (doc_.GetPreview() == this) doc_.SetPreview(nullptr);
}

// ---- the shown job ----

CViewGraphic::ShownJobKey CViewGraphic::KeyOfShownJob() const
{
    // Without a shown job the key has reference 0, which ShownJobOf always turns into null.
    return shown_ != nullptr ? ShownJobKey{shown_->jobRef, shown_->GetCutList()} : ShownJobKey{};
}

CPrintTask* CViewGraphic::ShownJobOf(const ShownJobKey& key) const
{
    // Menus and dialogs run a nested loop in which a client's delete, a reload or a dispatch
    // can take the job or its list away: work goes on only with the same job and list.
    if (key.jobRef == 0 || shown_ == nullptr) return nullptr;
    // The job is looked up by reference rather than through the stored pointer. It must still be
    // the shown job and have the same cut list, so a swap or reload that replaces the list makes
    // the key stale.
    CPrintTask* job = doc_.FindJobByReference(key.jobRef);
    return job == shown_ && job->GetCutList() == key.list ? job : nullptr;
}

PlotShapeCutList* CViewGraphic::ShownList() const { return shown_ != nullptr ? shown_->GetCutList() : nullptr; }

// Null while the job is not loaded or shows its swapped-in list, so edits and picking touch only
// the loaded list.
PlotShapeCutList* CViewGraphic::EditableList() const
{
    return shown_ != nullptr && shown_->IsTaskLoaded() && !shown_->listsSwapped ? shown_->GetCutList() : nullptr;
}

// The box height is the y origin given to picking and rendering; with no list it is 0.
double CViewGraphic::BoxHeight() const
{
    const PlotShapeCutList* list = ShownList();
    return list != nullptr ? list->GetArea().Height() : 0.0;
}

// Switching jobs resets the tool to pan, ends any drag and asks for a fit. When the fit cannot run
// yet (job not loaded or no window size), fitPending_ stays true and UpdatePicture retries on the
// next paint. Showing the same job again only repaints it.
void CViewGraphic::ShowJob(CPrintTask* job)
{
    if (job != shown_) {
        shown_ = job;
        SetMode(kModePan);
        dragging_ = false;
        fitPending_ = job != nullptr;
        FitMapping();
        ResetPicking();
    }
    Invalidate();
}

void CViewGraphic::ClearShownJob()
{
    // There is no Invalidate here, so the old picture stays on screen until something marks it
    // stale.
    shown_ = nullptr;
    dragging_ = false;
    moveArmed_ = false;
    fitPending_ = false;
    ResetPicking();
}

void CViewGraphic::Invalidate()
{
    // Nothing is drawn here: the flag makes the next paintEvent rebuild picture_ through
    // UpdatePicture, and several calls before that paint cost a single redraw.
    pictureStale_ = true;
    update();
}

bool CViewGraphic::FitMapping()
{
    const PlotShapeCutList* list = ShownList();
    // Returns false without touching fitPending_ when there is nothing to fit, so a pending fit
    // waits for the job to load.
    if (list == nullptr || !shown_->IsTaskLoaded()) return false;
    // A window without a size yet keeps the fit pending for its first paint.
    if (!::FitJobToView(mapping_, list->GetArea(), width(), height())) return false;
    // Picking depends on the mapping, so it is rebuilt after each successful fit.
    fitPending_ = false;
    ResetPicking();
    return true;
}

void CViewGraphic::FitJobToView()
{
    FitMapping();
    Invalidate();
}

void CViewGraphic::ToggleRuler()
{
    ruler_ = !ruler_;
    Invalidate();
}

void CViewGraphic::SetMapping(const PreviewMapping& mapping)
{
    mapping_ = mapping;
    ResetPicking();
    Invalidate();
}

// picking_ is given the origin, the scale and the box height here. In this file every change of
// mapping_, of the shown list or of shape positions is followed by this call, so hits are never
// computed against an old view.
void CViewGraphic::ResetPicking()
{
    picking_.Initialize(mapping_.originXPx, mapping_.originYPx, mapping_.scalePxPerUnit,
                        static_cast<int32_t>(BoxHeight()), this);
}

void CViewGraphic::SetMode(int mode)
{
    // Changing mode disarms a move, so the next left drag in move mode selects before it moves.
    mode_ = mode;
    moveArmed_ = false;
    setCursor(CursorOfMode(mode));
}

// ---- painting ----

structRender CViewGraphic::RenderContextOn(CDC& dc) const
{
    // Uses the same mapping as picking: the origin in pixels as offset, the scale in pixels per
    // unit, and the box height as y origin.
    structRender r;
    r.dc = &dc;
    r.offsetX = mapping_.originXPx;
    r.offsetY = mapping_.originYPx;
    r.scale = mapping_.scalePxPerUnit;
    r.originY = static_cast<int32_t>(BoxHeight());
    return r;
}

void CViewGraphic::OnDraw(CDC& dc) const
{
    PlotShapeCutList* list = ShownList();
    if (list == nullptr) return;
    // The default pen colours are computed once, on the first draw, and reused afterwards; the
    // document's current pen settings are not read here.
    static const PenModeSettings defaults = CDocCorvane::DefaultPenToolSettings();
    PreviewPicture picture;
    picture.shownList = list;
    picture.mapping = mapping_;
    std::copy_n(defaults.penColor, kPreviewPenCount, picture.penColours.begin());
    picture.swapped = shown_->listsSwapped != 0;
    picture.progressPercent = shown_->progressPercent;
    picture.selection = &shown_->selection;
    picture.ruler = ruler_;
    picture.clientWidth = width();
    PaintPreview(dc, picture);
}

void CViewGraphic::UpdatePicture()
{
    // A resized window gets a new image of its size, which must then be redrawn whole.
    if (picture_.size() != size()) {
        picture_ = QImage(size(), QImage::Format_RGB32);
        pictureStale_ = true;
    }
    // The pending fit is tried at paint time because only then is the window size known; a fit
    // that succeeds changes the mapping, and so the picture.
    if (fitPending_ && FitMapping()) pictureStale_ = true;
    if (!pictureStale_) return;
    pictureStale_ = false;
    // A full redraw wipes any inverted band from the image, so the band no longer counts as shown.
    bandShown_ = false;
    // An empty widget gives a null image, which is left unpainted.
    if (picture_.isNull()) return;
    picture_.fill(Qt::white);
    QPainter painter(&picture_);
    CPainterDC dc(&painter);
    OnDraw(dc);
}

// Brings the picture up to date, then draws over it without clearing, so an overlay drawn here
// lasts only until the next full redraw.
void CViewGraphic::DrawOnPicture(const std::function<void(CDC&)>& draw)
{
    UpdatePicture();
    if (picture_.isNull()) return;
    {
        QPainter painter(&picture_);
        CPainterDC dc(&painter);
        draw(dc);
    }
    update();
}

void CViewGraphic::InvertRubberBand(const QRect& band)
{
    if (picture_.isNull()) return;
    {
        QPainter painter(&picture_);
        // NotDestination inverts each pixel it touches, so drawing the same band twice puts the
        // image back; mouseMoveEvent relies on this to erase the previous band.
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::NoBrush);
        // The outline runs through both dragged corners.
        painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
    update();
}

void CViewGraphic::paintEvent(QPaintEvent*)
{
    // The image is brought up to date before each paint, so a stale flag or a size change is
    // handled here.
    UpdatePicture();
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

void CViewGraphic::DrawCutProgress(double oldPercent, double newPercent)
{
    const PlotShapeCutList* list = ShownList();
    // Only a swapped job shows the progress line; while the loaded list is shown nothing is drawn.
    if (list == nullptr || !shown_->listsSwapped) return;
    DrawOnPicture([&](CDC& dc) {
        // The line is erased and redrawn with the drawing's own mapping, so the erase meets
        // the line the last paint drew whatever the box's lower edge is.
        const CArea& box = list->GetArea();
        const CPoint previousOrg = dc.SetWindowOrg(PreviewWindowOrg(mapping_));
        PaintProgressLine(dc, mapping_.scalePxPerUnit, box, oldPercent, kEraseColour);
        structRender r = RenderContextOn(dc);
        CPen black(PS_SOLID, 1, kRedrawColour);
        CPen* previousPen = dc.SelectObject(&black);
        // crossed is the x where the old line stood. For example, 25 percent of a box whose xmax
        // is 8000 gives 2000, and only shapes whose x range holds 2000 are redrawn over the erased
        // line.
        const double crossed = oldPercent * box.xmax / 100.0;
        for (PlotShape* s = list->HeadShape(); s; s = list->ShapeAfter(s))
            if (s->GetArea().xmin <= crossed && crossed <= s->GetArea().xmax) s->Render(r);
        if (ruler_) {
            CPen green(PS_SOLID, 1, kRulerColour);
            dc.SelectObject(&green);
            PaintPreviewRuler(dc, mapping_, box, width());
            dc.SelectObject(&black);
        }
        dc.SelectObject(previousPen);
        PaintProgressLine(dc, mapping_.scalePxPerUnit, box, newPercent, kProgressColour);
        // The window origin is put back, so later drawing on the picture uses the plain pixel
        // origin.
        dc.SetWindowOrg(previousOrg);
    });
}

// ---- mouse and keys ----

void CViewGraphic::ZoomAtPoint(double factor, QPoint point)
{
    // When ZoomAt returns false, the mapping, the picking and the picture are left as they were.
    if (!::ZoomAt(mapping_, factor, BoxHeight(), ToPreviewPoint(point))) return;
    ResetPicking();
    Invalidate();
}

void CViewGraphic::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (shown_ == nullptr) return;
    const QPoint point = event->position().toPoint();
    // A drag starts only on a loaded job; the right button acts on any shown job.
    if (event->button() == Qt::LeftButton) {
        if (!shown_->IsTaskLoaded()) return;
        dragStart_ = dragCurrent_ = point;
        dragging_ = true;
    } else if (event->button() == Qt::RightButton) {
        OnRightButtonDown();
    }
}

void CViewGraphic::mouseMoveEvent(QMouseEvent* event)
{
    if (shown_ == nullptr) return;
    if (!(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere: the drag ends and its band goes with the next paint.
        if (bandShown_) Invalidate();
        dragging_ = false;
        return;
    }
    // Moves after a release, or after a press on an unloaded job, are ignored.
    if (!dragging_) return;
    const QPoint point = event->position().toPoint();
    if (mode_ == kModeMoveSelection && moveArmed_) {
        // An armed move shifts the selection by the step since the last move event, not since the
        // press, so the steps add up to the whole drag.
        MoveSelection(dragCurrent_, point);
    } else if ((mode_ >= kModeZoomRect && mode_ <= 10) || mode_ == kModeMoveSelection) {
        // The picture is updated first. A pending rebuild wipes the old band and clears
        // bandShown_, so the old band is not inverted a second time onto the fresh image.
        UpdatePicture();
        if (bandShown_) InvertRubberBand(band_);
        band_ = QRect(dragStart_, point).normalized();
        InvertRubberBand(band_);
        bandShown_ = true;
    }
    dragCurrent_ = point;
}

void CViewGraphic::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left release that ends a drag begun in mousePressEvent counts.
    if (event->button() != Qt::LeftButton || shown_ == nullptr || !dragging_) return;
    dragging_ = false;
    OnLeftButtonUp(event->position().toPoint());
}

void CViewGraphic::OnLeftButtonUp(QPoint point)
{
    dragCurrent_ = point;
    // The band leaves with the next full paint.
    if (bandShown_) Invalidate();
    // A click without movement is a point pick, and has no effect in pan or rectangle zoom.
    const bool moved = point != dragStart_;
    switch (mode_) {
    case kModePan:
        if (moved) {
            // Panning shifts the origin by the drag: going from (100, 50) to (130, 40) moves it 30
            // pixels right and 10 up.
            mapping_.originXPx += point.x() - dragStart_.x();
            mapping_.originYPx += point.y() - dragStart_.y();
            ResetPicking();
            Invalidate();
        }
        break;
    // Zoom in and zoom out ignore the drag and zoom about the release point.
    case kModeZoomIn: ZoomAtPoint(kZoomInFactor, point); break;
    case kModeZoomOut: ZoomAtPoint(kZoomOutFactor, point); break;
    case kModeZoomRect:
        if (moved && ZoomToRectangle(mapping_, ToPreviewPoint(dragStart_), ToPreviewPoint(point), width(), height())) {
            ResetPicking();
            Invalidate();
        }
        break;
    default:
        // In move mode an unarmed drag selects; an armed drag has already moved the shapes while
        // it ran.
        if (IsPickingMode(mode_) || (mode_ == kModeMoveSelection && !moveArmed_)) SelectAt(dragStart_, point);
        break;
    }
}

void CViewGraphic::SelectAt(QPoint start, QPoint end)
{
    // Shapes are picked from the loaded list only: the prepared list shown while swapped is
    // replaced by the next dispatch, which would leave the selection pointing at freed shapes.
    PlotShapeCutList* list = EditableList();
    if (list == nullptr) return;
    CPrintTask* job = shown_;
    ResetPicking();
    if (start != end) {
        // A box adds every hit not yet selected and never removes any; a single click toggles the
        // one chosen shape.
        picking_.BoxSelection(ToCPoint(start), ToCPoint(end), *list);
        for (PlotShape* s : picking_.Hits())
            if (!Contains(job->selection, s)) job->selection.Add(s);
    } else {
        const ShownJobKey key = KeyOfShownJob();
        // While PointSelection runs, menuKey_ lets OnMenuSelect draw hover highlights for this
        // job. Clearing it afterwards makes later calls do nothing, because an empty key never
        // resolves.
        menuKey_ = key;
        picking_.PointSelection(ToCPoint(end), *list);
        menuKey_ = ShownJobKey{};
        // If the job or its list changed during the pick, the selection is left alone and no
        // repaint is asked for.
        if (ShownJobOf(key) != job) return;
        if (PlotShape* chosen = picking_.GetSelShape()) {
            const auto at = std::find(job->selection.begin(), job->selection.end(), chosen);
            if (at != job->selection.end())
                job->selection.RemoveAt(static_cast<int32_t>(at - job->selection.begin()));
            else
                job->selection.Add(chosen);
        }
    }
    Invalidate();
}

void CViewGraphic::MoveSelection(QPoint from, QPoint to)
{
    // Waits on the job before changing its shapes, as each shape edit in this file does.
    shown_->WaitUntilCopied();
    const double s = mapping_.scalePxPerUnit;
    // Pixels become units by dividing by the scale, and y is negated because screen y grows
    // downward while shape y runs the other way. With a scale of 0.5, a step of 10 pixels right
    // and 4 down moves the shapes by 20 and -8.
    const auto dx = static_cast<float>((to.x() - from.x()) / s);
    const auto dy = static_cast<float>(-(to.y() - from.y()) / s);
    // Move shifts a shape's bounds by whole units only; steps below a unit would leave the
    // bounds behind the points and picking would miss the shape, so they are recomputed.
    for (PlotShape* shape : shown_->selection) {
        shape->Move(dx, dy);
        shape->CalArea();
    }
    ResetPicking();
    Invalidate();
}

void CViewGraphic::OnRightButtonDown()
{
    switch (mode_) {
    // Modes 4, 5 and 7 set mau index 1, 2 and 4 on the selection, and mode 6 asks for a pen; all
    // of these act on the press, not on the release.
    case 4: SetSelectionMau(1); break;
    case 5: SetSelectionMau(2); break;
    case 6: EditSelectionPen(); break;
    case 7: SetSelectionMau(4); break;
    case kModeMoveSelection:
        // In move mode the right button arms or disarms moving; with nothing selected it only
        // disarms.
        if (shown_->selection.IsEmpty()) {
            moveArmed_ = false;
        } else {
            moveArmed_ = !moveArmed_;
            if (!moveArmed_) Invalidate();
        }
        break;
    default: SetMode(SwitchPlainMode(mode_)); break;
    }
}

void CViewGraphic::SetSelectionMau(unsigned char mau)
{
    // With nothing selected there is nothing to wait for or repaint.
    if (shown_->selection.IsEmpty()) return;
    shown_->WaitUntilCopied();
    for (PlotShape* s : shown_->selection) s->SetMauIndex(mau);
    Invalidate();
}

NET_Machine* CViewGraphic::DialogMachine() const
{
    const MachineListRows* rows = doc_.GetMachineRows();
    if (rows == nullptr) return nullptr;
    // The selected machine row wins; otherwise the checked machine is used, or null when there is
    // neither.
    NET_Machine* selected = rows->GetSelectedItemData();
    return selected != nullptr ? selected : rows->GetCheckedMachine();
}

void CViewGraphic::EditSelectionPen()
{
    if (shown_->selection.IsEmpty()) return;
    const ShownJobKey key = KeyOfShownJob();
    // The dialog opens on the pen index of the first selected shape.
    const int preset = shown_->selection[0]->GetPenIndex();
    const std::optional<int> sp = GetViewDialogs().AskCurveSpIndex(preset, DialogMachine());
    // After the dialog the job is looked up again and its current selection gets the pen, so a job
    // taken away in the meantime is left untouched.
    CPrintTask* job = ShownJobOf(key);
    if (job == nullptr || !sp) return;
    job->WaitUntilCopied();
    for (PlotShape* s : job->selection) s->SetPenIndex(*sp);
    Invalidate();
}

void CViewGraphic::DeleteSelection()
{
    shown_->WaitUntilCopied();
    for (PlotShape* s : shown_->selection) {
        // Each shape leaves its list before it is freed, and the selection is emptied afterwards,
        // so no freed pointer stays listed; a move cannot stay armed with nothing left to move.
        s->GoOut();
        delete s;
    }
    shown_->selection.RemoveAll();
    moveArmed_ = false;
    ResetPicking();
    Invalidate();
}

void CViewGraphic::keyPressEvent(QKeyEvent* event)
{
    if (shown_ == nullptr) return QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Delete) {
        // Delete removes shapes only in move mode; in any other mode the key is swallowed.
        if (mode_ == kModeMoveSelection) DeleteSelection();
        return;
    }
    if (event->key() == Qt::Key_Escape) return OnCharacter(kEscape);
    const QString text = event->text();
    // Keys that carry no text go to the base handler.
    if (text.isEmpty()) return QWidget::keyPressEvent(event);
    OnCharacter(text.at(0).unicode());
}

void CViewGraphic::OnCharacter(char16_t c)
{
    // Escape with a selection only clears it and keeps the mode. Any other character, or Escape
    // with nothing selected, ends by switching to the mode SwitchPlainMode gives.
    if (c == kEscape && !shown_->selection.IsEmpty()) {
        shown_->selection.RemoveAll();
        Invalidate();
        return;
    }
    // R rotates only an editable list.
    if ((c == u'R' || c == u'r') && EditableList() != nullptr) RotateShownJob();
    SetMode(SwitchPlainMode(mode_));
}

void CViewGraphic::RefreshShownRow(int column)
{
    JobListRows* rows = doc_.GetJobRows();
    // The shown job may not be listed; then no row is formatted or sent.
    const int row = rows != nullptr ? rows->FindJobRow(shown_) : -1;
    if (row < 0) return;
    rows->FormatJobRow(row, column);
    doc_.SendJobLine(kLineUpdated, row);
}

void CViewGraphic::RotateShownJob()
{
    // The only caller checks EditableList first, so list is not null here.
    PlotShapeCutList* list = EditableList();
    shown_->WaitUntilCopied();
    const CArea box = list->GetArea();
    list->Rotate(1, box);
    const CArea turned = list->CalArea(1);
    // The size columns come from the turned area divided by 40: a turned width of 8000 gives 200.
    shown_->widthMm = turned.Width() / 40;
    shown_->heightMm = turned.Height() / 40;
    RefreshShownRow(JobColumn::kSize);
    // The area has changed, so the view is refitted and repainted.
    FitJobToView();
}

void CViewGraphic::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y();
    // Only the sign of the wheel delta counts: each event zooms once about the cursor, by 1.25
    // forward or 0.8 back.
    if (shown_ == nullptr || steps == 0) return;
    ZoomAtPoint(steps > 0 ? kWheelForwardFactor : kWheelBackFactor, event->position().toPoint());
}

void CViewGraphic::OnMenuSelect(UINT id)
{
    // Ids from kFirstCommand up to kFirstCommand + kMaxListed, both included, are the picking
    // menu's items. Other ids, or a job that changed since the pick began, are ignored.
    if (id < OL_Selection::kFirstCommand || id > OL_Selection::kFirstCommand + OL_Selection::kMaxListed) return;
    if (ShownJobOf(menuKey_) == nullptr) return;
    const int index = static_cast<int>(id - OL_Selection::kFirstCommand);
    const CArray<PlotShape*>& hits = picking_.Hits();
    COLORREF colour = kRoleColours[0];
    // An index past the hits keeps the first role colour.
    if (index < hits.GetSize()) {
        const PlotShape* hovered = hits[index];
        const unsigned mau = hovered->GetMauIndex();
        // A selected shape shows in blue; otherwise mau 1 to 5 picks its role colour, and any
        // other mau gets the first.
        colour = Contains(shown_->selection, hovered) ? kSelectedHoverColour
                 : mau >= 1 && mau <= 5               ? kRoleColours[mau - 1]
                                                      : kRoleColours[0];
    }
    // The highlight goes straight onto the picture without Invalidate, so it shows while the menu
    // runs and is wiped by the next full redraw.
    DrawOnPicture([&](CDC& dc) {
        structRender r = RenderContextOn(dc);
        picking_.DynamicSel(index, r, colour);
    });
}

// ---- commands ----

std::optional<CommandButtonState> CViewGraphic::CommandState(int id) const
{
    // Commands outside kViewCommands give no state, so the caller can look elsewhere for them.
    if (std::find(kViewCommands.begin(), kViewCommands.end(), id) == kViewCommands.end()) return std::nullopt;
    PreviewStateInput in;
    in.jobShown = shown_ != nullptr;
    in.swapped = shown_ != nullptr && shown_->listsSwapped != 0;
    in.machineAssigned = shown_ != nullptr && shown_->machine != 0;
    in.mode = mode_;
    const PreviewCommandState state = CommandStateOf(id, in);
    return CommandButtonState{state.enabled, state.checked};
}

bool CViewGraphic::OnCommand(int id)
{
    const std::optional<CommandButtonState> state = CommandState(id);
    if (!state) return false;
    // A disabled command counts as handled: it does nothing, yet goes no further.
    if (!state->enabled) return true;
    switch (id) {
    case ID_PREVIEW_FIT: FitJobToView(); break;
    case ID_PREVIEW_SWAP: SwapShownLists(); break;
    case ID_BATCH_PEN: ChangePensInBatch(); break;
    case ID_RECOGNISE_CONTOURS: RecogniseContours(); break;
    // Every other listed command selects a tool mode.
    default: SetMode(PreviewModeOfCommand(id)); break;
    }
    return true;
}

void CViewGraphic::SwapShownLists()
{
    CPrintTask* job = shown_;
    // Without a prepared list there is nothing to swap in; the flag is cleared so that the loaded
    // list counts as shown.
    if (job->previewList == nullptr) {
        job->listsSwapped = 0;
        return;
    }
    const CArea& incoming = job->previewList->GetArea();
    // The job's size is taken from the incoming list's upper corner before the swap, divided by 40
    // as in RotateShownJob.
    job->widthMm = incoming.xmax / 40;
    job->heightMm = incoming.ymax / 40;
    std::swap(job->jobList, job->previewList);
    // The flag toggles, so a second swap brings the loaded list back.
    job->listsSwapped = job->listsSwapped ? 0 : 1;
    ResetPicking();
    Invalidate();
    // Column -1 reformats the whole row, since the size has changed along with the shown list.
    RefreshShownRow(-1);
}

void CViewGraphic::ChangePensInBatch()
{
    const ShownJobKey key = KeyOfShownJob();
    const std::optional<BatchSpChoice> choice = GetViewDialogs().AskBatchSpIndex(DialogMachine());
    if (ShownJobOf(key) == nullptr || !choice) return;
    PlotShapeCutList* list = EditableList();
    // The dialog's target is zero-based while pens are stored from 1, so target 0 sets pen 1 and
    // target 15 sets pen 16; a target outside 0 to 15 changes nothing.
    if (list == nullptr || choice->targetIndex < 0 || choice->targetIndex > 15) return;
    shown_->WaitUntilCopied();
    for (PlotShape* s = list->HeadShape(); s; s = list->ShapeAfter(s)) {
        // The dialog ticks SP1..SP8 only: pens 9..16 have no tick and are left as they are.
        const int pen = s->GetPenIndex();
        if (pen >= 1 && pen <= 16 && IsBatchPenTicked(choice->sources, pen)) s->SetPenIndex(choice->targetIndex + 1);
    }
    Invalidate();
}

void CViewGraphic::RecogniseContours()
{
    // The selection is emptied before the dialog opens and before any shapes are taken out and put
    // back onto the list.
    shown_->selection.RemoveAll();
    Invalidate();
    const ShownJobKey key = KeyOfShownJob();
    const std::optional<RecgniseLoopValues> options = GetViewDialogs().AskContourOptions(doc_.penToolSettings);
    CPrintTask* job = ShownJobOf(key);
    PlotShapeCutList* list = EditableList();
    if (job == nullptr || list == nullptr || !options) return;
    job->WaitUntilCopied();
    REC_CAIPIAN_OPT opt;
    // Each ticked SP box becomes flag 1 for that pen.
    for (int i = 0; i < kSpCount; ++i) opt.penFlags[i] = options->spBoxes[static_cast<size_t>(i)] ? 1 : 0;
    opt.outerPen = options->outerIndex;
    opt.innerPen = options->innerIndex;
    opt.areaLimitMm2 = options->minAreaMm2;
    OL_List loops;
    RecgniseCaiPian(*list, loops, opt);
    // Every shape first gets pattern 0, so shapes that belong to no loop end unmarked.
    for (PlotShape* s = list->HeadShape(); s; s = list->ShapeAfter(s)) s->SetPatternIndex(0);
    unsigned pattern = 1;
    // Loops are numbered from 1 in the order found. Each loop's shapes are taken from its tail and
    // appended to the list, so a loop holding a, b, c adds c, b, a.
    for (OL_Object* o = loops.GetHead(); o; o = loops.GetNext(o), ++pattern) {
        PlotShapeList& shapes = static_cast<PlotLoop*>(o)->Shapes();
        while (auto* s = static_cast<PlotShape*>(shapes.GetTail())) {
            s->GoOut();
            s->SetPatternIndex(pattern);
            list->AddTail(s);
        }
    }
    // edFile is set to 1, and the list's area is recomputed after the shapes have moved.
    job->edFile = 1;
    list->CalArea(1);
    ResetPicking();
    Invalidate();
}

// ---- the pane ----

CWndGraphic::CWndGraphic(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    // No margins and no spacing, so the toolbar and the child fill the pane edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

bool CWndGraphic::CreateChild(const ChildFactory& makeChild, const ToolBarFactory& makeToolBar)
{
    // A pane takes one child only; a second call, an empty factory or a null child returns false.
    if (child_ != nullptr || !makeChild) return false;
    child_ = makeChild(this);
    if (child_ == nullptr) return false;
    if (makeToolBar) toolBar_ = makeToolBar(this, child_);
    // The toolbar, when one is made, sits above the child, and stretch 1 gives the child all the
    // spare height.
    if (toolBar_ != nullptr) layout()->addWidget(toolBar_);
    static_cast<QVBoxLayout*>(layout())->addWidget(child_, 1);
    child_->show();
    return true;
}
