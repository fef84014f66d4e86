// The thumbnail grid's entries, layout, scrolling and selection by mouse and keys.
#include "imaging/view/OrvexMView.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>

#include "imaging/view/OrvexMEntry.h"
#include "platform/print/PrinterQt.h"

namespace ox {

namespace {

// Each grid takes the next value as its group_, so CancelGroup reaches only that grid's tasks; the
// atomic keeps ids distinct for grids made on different threads.
std::atomic<uint64_t> nextGroup{1u << 20};
// Upper bound on UpdateLayout's loop, in which showing one bar narrows the client, changes the
// columns and the extent, and may then show or hide the other bar.
constexpr int kLayoutPasses = 9;
constexpr int kDeliverIntervalMs = 15;

}  // namespace

// ---------------------------------------------------------------- captions

TOXMText::TOXMText(TOrvexMView* owner, int position)
    : Font(owner ? owner->font() : QFont()),
      Background(owner ? owner->Background() : platform::SysColorValue(platform::scBtnFace)),
      owner_(owner),
      position_(position) {}

// The gaps only ever grow, and empty text leaves them alone: with a font 13 px high, an upper gap
// under 15 becomes 15, and a bottom gap under 15 becomes 17 in the ACD style or 15 otherwise.
void TOXMText::SetCaption(const std::string& text) {
  if (owner_ && !text.empty()) {
    const int h = QFontMetrics(Font).height();
    if (position_ == 0 && owner_->upperGap_ < h + 2) owner_->upperGap_ = h + 2;
    if (position_ == 1 && owner_->bottomGap_ < h + 2) owner_->bottomGap_ = owner_->style_ == oxmsACD ? h + 4 : h + 2;
  }
  caption_ = text;
}

// ---------------------------------------------------------------- life

TOrvexMView::TOrvexMView(QWidget* parent, const platform::ISystem* system, TOXThreadPool* pool)
    : TOXView(parent, system),
      store_(std::make_unique<TOXVirtualDIBList>()),
      pool_(pool ? pool : &TOXThreadPool::Instance()),
      group_(nextGroup++),
      thumbsBackground_(platform::SysColorValue(platform::scBtnFace)),
      borderColor_(platform::SysColorValue(platform::scBtnFace)) {
  // Both bars start hidden; UpdateLayout decides whether they show and PlaceScrollBars puts them
  // along the client's edges.
  hbar_ = new QScrollBar(Qt::Horizontal, this);  // owned by the widget tree
  vbar_ = new QScrollBar(Qt::Vertical, this);
  for (QScrollBar* bar : {hbar_, vbar_}) {
    bar->hide();
    bar->setFocusPolicy(Qt::NoFocus);
    const Qt::Orientation o = bar->orientation();
    // Step actions go through ScrollRequest, which uses the grid's own line and page sizes, and
    // MoveThumbs then sets the bar to the offset that resulted; a drag returns before that, so the
    // thumb under the mouse is not moved.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, o](int action) {
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: ScrollRequest(o, srLineDown); break;
        case QAbstractSlider::SliderSingleStepSub: ScrollRequest(o, srLineUp); break;
        case QAbstractSlider::SliderPageStepAdd: ScrollRequest(o, srPageDown); break;
        case QAbstractSlider::SliderPageStepSub: ScrollRequest(o, srPageUp); break;
        case QAbstractSlider::SliderToMinimum: ScrollRequest(o, srTop); break;
        case QAbstractSlider::SliderToMaximum: ScrollRequest(o, srBottom); break;
        case QAbstractSlider::SliderMove: ScrollRequest(o, srThumbTrack, bar->sliderPosition()); return;
        default: return;
      }
      MoveThumbs();
    });
  }
  setFocusPolicy(Qt::StrongFocus);
  // Tells Qt the paint covers every pixel, so the background is not erased before each paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  deliverTimer_.setInterval(kDeliverIntervalMs);
  connect(&deliverTimer_, &QTimer::timeout, this, [this] { DeliverPending(); });
  // Single shot: each PlaybackStep starts it again with the delay of the entry it showed.
  frameTimer_.setSingleShot(true);
  connect(&frameTimer_, &QTimer::timeout, this, [this] { PlaybackStep(); });
  resize(180, 90);
}

TOrvexMView::~TOrvexMView() {
  // Set first so that SetAnimating and PlaybackStep do nothing during teardown.
  destroying_ = true;
  frameTimer_.stop();
  // Tasks still queued are dropped and taken off the outstanding count; only tasks already running
  // are waited for below.
  Dropped(pool_->CancelGroup(group_));
  // Decodes already running end before the grid does: at the program's end none may still be using the
  // libraries the application takes down after its windows.
  {
    std::unique_lock lock(inbox_->mutex);
    inbox_->finished.wait(lock, [this] { return inbox_->outstanding <= 0; });
  }
  // The lent bitmap belongs to the store, so it is given back before the store goes.
  ReleaseCurrent();
  entries_.clear();
  store_.reset();
}

// ---------------------------------------------------------------- entries

TOrvexMView::Entry* TOrvexMView::At(int index) const {
  // Null for every index outside the entries, including -1, which all the accessors below rely on.
  return index >= 0 && index < EntryCount() ? entries_[size_t(index)].get() : nullptr;
}

int TOrvexMView::AddEntry() {
  InsertEntry(EntryCount());
  return EntryCount() - 1;
}

void TOrvexMView::InsertEntry(int index) { DoInsert(index, false); }
void TOrvexMView::InsertEntryQuiet(int index) { DoInsert(index, true); }

// An index that is negative or past the end appends: with 3 entries, index 7 inserts at 3. Ids
// come from nextId_ and are never reused; byId_ finds an entry by id.
void TOrvexMView::DoInsert(int index, bool quiet) {
  SetAnimating(false);
  const int at = index < 0 || index >= EntryCount() ? EntryCount() : index;
  auto e = std::make_unique<Entry>(this, nextId_++);
  e->backColor = Background();
  byId_[e->id] = e.get();
  // Indices after the new entry move up by one.
  if (selected_ >= at) ++selected_;
  for (int& m : multi_)
    if (m >= at) ++m;
  entries_.insert(entries_.begin() + at, std::move(e));
  if (!quiet) {
    const bool saveToggle = toggleMode_;
    toggleMode_ = false;
    // Toggle mode is off for this call so the new entry becomes the only selection instead of
    // being toggled into the set.
    Select(at);
    toggleMode_ = saveToggle;
  }
  lastChangeKind_ = 1;
  // A quiet insert reports the index as the caller gave it, not the clamped position.
  lastChangeIndex_ = quiet ? index : at;
  NotifySubscribers();
  UpdateLayout();
}

// Only the single current entry is kept: selected 5 and deleting 2 selects 4; deleting the
// selected last entry selects the new last; deleting a selected middle entry selects the one that
// slides into its place.
void TOrvexMView::DeleteEntry(int index) {
  Entry* e = At(index);
  if (!e) return;
  SetAnimating(false);
  const int former = selected_;
  ClearSelection();
  // The picture is dropped while the entry still exists, before it is erased.
  DropPicture(*e);
  byId_.erase(e->id);
  entries_.erase(entries_.begin() + index);
  int again = former;
  if (former > index) --again;
  else if (former == index && former >= EntryCount()) again = EntryCount() - 1;
  if (again >= 0) Select(again);
  lastChangeKind_ = 2;
  lastChangeIndex_ = index;
  NotifySubscribers();
  UpdateLayout();
}

// Queued work, pending requests and undelivered results are thrown away with the entries; nextId_
// is not reset, so no later entry gets an old entry's id.
void TOrvexMView::ClearEntries() {
  SetAnimating(false);
  shownFrame_ = 0;
  ClearSelection();
  Dropped(pool_->CancelGroup(group_));
  pending_.clear();
  {
    std::lock_guard lock(inbox_->mutex);
    inbox_->results.clear();
  }
  deliverTimer_.stop();
  entries_.clear();
  byId_.clear();
  // The new store needs the cache limit again, which is why imageCacheSize_ keeps it.
  store_ = std::make_unique<TOXVirtualDIBList>();
  store_->SetMaxMapped(imageCacheSize_);
  scrollX_ = scrollY_ = 0;
  UpdateLayout();
}

std::string TOrvexMView::EntryFile(int index) const {
  const Entry* e = At(index);
  return e ? e->fileName : std::string();
}

void TOrvexMView::SetEntryFile(int index, const std::string& fileName) {
  if (Entry* e = At(index)) e->fileName = fileName;
}

void TOrvexMView::SetEntryBackColor(int index, gfx::TColor c) {
  if (Entry* e = At(index)) {
    e->backColor = c;
    UpdateLayout();
  }
}

void TOrvexMView::SetFrameDelay(int index, int ms) {
  if (Entry* e = At(index)) e->frameDelay = ms;
}

int TOrvexMView::FrameDelay(int index) const {
  const Entry* e = At(index);
  return e ? e->frameDelay : 0;
}

TOXMText* TOrvexMView::TopCaption(int index) { return At(index) ? &At(index)->top : nullptr; }
TOXMText* TOrvexMView::BottomCaption(int index) { return At(index) ? &At(index)->bottom : nullptr; }
TOXMText* TOrvexMView::InfoCaption(int index) { return At(index) ? &At(index)->info : nullptr; }
int TOrvexMView::EntryRow(int index) const { return At(index) ? At(index)->row : 0; }
int TOrvexMView::EntryColumn(int index) const { return At(index) ? At(index)->column : 0; }

TOrvexMView::TPictureState TOrvexMView::PictureState(int index) const {
  return At(index) ? At(index)->state : psNone;
}

bool TOrvexMView::PictureSize(int index, int& w, int& h) {
  Entry* e = At(index);
  if (!e || !e->picture) return false;
  w = store_->ImageWidth(e->picture);
  h = store_->ImageHeight(e->picture);
  return true;
}

bool TOrvexMView::PicturePixel(int index, int x, int y, gfx::TColor& c) {
  Entry* e = At(index);
  int w = 0, h = 0;
  // Only 24-bit pictures are read; any other depth returns false.
  if (!e || !PictureSize(index, w, h) || x < 0 || y < 0 || x >= w || y >= h || store_->ImageBits(e->picture) != 24)
    return false;
  const uint8_t* bottom = store_->ImagePixels(e->picture);
  if (!bottom) return false;
  // Rows are padded to whole 4-byte words: a width of 10 gives 30 bytes of pixels and a row of 32.
  const int64_t rowLen = (int64_t(w) * 24 + 31) / 32 * 4;
  // Rows are stored bottom-up, so row y from the top is h-1-y from the start; each pixel is 3
  // bytes in blue, green, red order.
  const uint8_t* p = bottom + (h - 1 - y) * rowLen + x * 3;
  c = gfx::TColor(p[2]) | gfx::TColor(p[1]) << 8 | gfx::TColor(p[0]) << 16;
  return true;
}

int TOrvexMView::TakeChangeKind() {
  const int k = lastChangeKind_;
  lastChangeKind_ = 0;
  return k;
}

// ---------------------------------------------------------------- selection

bool TOrvexMView::IsSelected(int index) const {
  // multi_ counts only while multi-select is enabled; otherwise only the current entry is
  // selected.
  return index == selected_ || (enableMultiSelect_ && std::find(multi_.begin(), multi_.end(), index) != multi_.end());
}

// With multi-select and toggle mode, a selected entry is removed; without keepCurrent_ nothing is
// current then, with it the entry is pushed back and stays current. Outside toggle mode the set
// shrinks to this entry. Layout and notification are left to callers.
void TOrvexMView::Select(int index) {
  if (!At(index)) return;
  ReleaseCurrent();
  if (enableMultiSelect_) {
    auto it = std::find(multi_.begin(), multi_.end(), index);
    if (toggleMode_ && it != multi_.end()) {
      multi_.erase(it);
      if (!keepCurrent_) {
        selected_ = -1;
        return;
      }
    } else if (!toggleMode_) {
      multi_.clear();
    }
    multi_.push_back(index);
  }
  selected_ = index;
  LendCurrent();
}

// Borrows the stored picture for Image(); with none yet, an entry with a file and state psNone
// asks for a decode, while queued or failed entries are not asked again.
void TOrvexMView::LendCurrent() {
  Entry* e = At(selected_);
  if (!e || currentBitmap_) return;
  if (e->picture) currentBitmap_ = store_->GetDib(e->picture);
  else if (e->state == psNone && !e->fileName.empty()) Request(*e);
}

void TOrvexMView::ReleaseCurrent() {
  if (currentBitmap_) store_->ReleaseDib(currentBitmap_, true);
  currentBitmap_ = nullptr;
}

void TOrvexMView::SetSelectedIndex(int index) {
  Select(index);
  UpdateLayout();
  // Called even when Select rejected the index, and then it reports the selection unchanged.
  if (OnImageSelect) OnImageSelect(this, selected_);
}

void TOrvexMView::ClearSelection() {
  ReleaseCurrent();
  selected_ = -1;
  multi_.clear();
  UpdateLayout();
}

// Fills in the cells between the current entry and index, leaving out both ends, since the caller
// selects index next. With the region option it takes the rectangle: from row 0 column 3 to row 2
// column 1 covers rows 0–2 and columns 1–3. IsSelected keeps toggle mode from deselecting cells
// already in the set.
void TOrvexMView::SelectRange(int index, Qt::KeyboardModifiers mods) {
  if (!(mods & Qt::ShiftModifier) || !enableMultiSelect_ || selected_ < 0) return;
  const int from = selected_;
  if (multiOptions_ & (1u << oxmoRegion)) {
    const Entry* a = At(from);
    const Entry* b = At(index);
    for (int r = std::min(a->row, b->row); r <= std::max(a->row, b->row); ++r)
      for (int c = std::min(a->column, b->column); c <= std::max(a->column, b->column); ++c) {
        const int k = IndexAtCell(r, c);
        if (k != from && k != index && At(k) && !IsSelected(k)) Select(k);
      }
  } else {
    const int step = index > from ? 1 : -1;
    for (int k = from + step; k != index; k += step)
      if (!IsSelected(k)) Select(k);
  }
}

void TOrvexMView::SelectAt(int x, int y, Qt::KeyboardModifiers mods) {
  const bool saveToggle = toggleMode_;
  if (mods & (Qt::ControlModifier | Qt::ShiftModifier)) toggleMode_ = true;
  const int i = IndexAt(x, y);
  // A click on a gap, or on the current entry outside multi-select toggling, leaves the selection
  // alone.
  if (i >= 0 && (i != selected_ || (toggleMode_ && enableMultiSelect_))) {
    SelectRange(i, mods);
    Select(i);
    if (visibleSelection_) UpdateLayout();
    if (OnImageSelect) OnImageSelect(this, selected_);
    NotifySubscribers();
  }
  toggleMode_ = saveToggle;
}

bool TOrvexMView::HandleKey(int key, Qt::KeyboardModifiers mods) {
  switch (key) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End: break;
    default: return false;
  }
  // Navigation keys are consumed even with no entries, so they never reach the base view.
  if (entries_.empty()) return true;
  const bool saveToggle = toggleMode_, saveKeep = keepCurrent_;
  // With Ctrl or Shift, moving adds to the set and the entry moved to stays current even when it
  // was selected before.
  if (enableMultiSelect_ && (mods & (Qt::ControlModifier | Qt::ShiftModifier))) toggleMode_ = keepCurrent_ = true;
  const int cols = std::max(Columns(), 1);
  const int pitchY = vertBorder_ + thumbH_;
  // One page is the rows that fit whole times the columns: a client 300 high with cells 100 high
  // and borders of 4 gives (300-4)/104 = 2 rows, and with 5 columns a page of 10.
  const int page = cols * std::max(pitchY > 0 ? (ClientHeight() - vertBorder_) / pitchY : 1, 1);
  const int cur = selected_, last = EntryCount() - 1;
  int next = cur;
  enum { scrollLeft, scrollRight, scrollUp, scrollDown, scrollHome } how = scrollDown;
  bool move = true;
  switch (key) {
    case Qt::Key_Left: move = cur >= 0; next = cur - 1; how = scrollLeft; break;
    case Qt::Key_Right: next = cur < 0 ? 0 : cur + 1; how = scrollRight; break;
    // With gridWidth_ 0 every entry sits in one row, so Up and Down step by one entry.
    case Qt::Key_Up: move = cur >= 0; next = gridWidth_ == 0 ? cur - 1 : std::max(cur - cols, 0); how = scrollUp; break;
    case Qt::Key_Down: next = gridWidth_ == 0 ? cur + 1 : std::min(cur + cols, last); break;
    case Qt::Key_PageUp: move = cur >= 0; next = cur - page; how = scrollUp; break;
    case Qt::Key_PageDown: next = cur + page; break;
    case Qt::Key_Home: next = 0; how = scrollHome; break;
    case Qt::Key_End: next = last; break;
  }
  // A target outside the entries, such as Left from 0 or PageDown past the end, is rejected by
  // Select and leaves the selection as it was.
  if (move) {
    SetSelectedIndex(next);
    // Only a cell not wholly visible scrolls: Left puts its top-left edges at the border, Right
    // its bottom-right edges, and Up and Down scroll vertically first, then horizontally only if
    // the cell is still cut off.
    if (const Entry* e = At(selected_); e && CellVisibility(selected_) != 2) {
      const int cw = ClientWidth(), ch = ClientHeight();
      switch (how) {
        case scrollLeft: SetScrollXY(e->x - horizBorder_, e->y - vertBorder_); break;
        case scrollRight:
          SetScrollXY(e->x + thumbW_ + horizBorder_ - cw, e->y + thumbH_ + vertBorder_ - ch);
          break;
        case scrollUp:
          SetScrollY(e->y - vertBorder_);
          if (CellVisibility(selected_) != 2) SetScrollX(e->x - horizBorder_);
          break;
        case scrollDown:
          SetScrollY(e->y + thumbH_ + vertBorder_ - ch);
          if (CellVisibility(selected_) != 2) SetScrollX(e->x + thumbW_ + horizBorder_ - cw);
          break;
        case scrollHome: SetScrollXY(0, 0); break;
      }
    }
  }
  toggleMode_ = saveToggle;
  keepCurrent_ = saveKeep;
  UpdateLayout();
  return true;
}

// ---------------------------------------------------------------- geometry

QRect TOrvexMView::ClientRect() const {
  // The widget minus its border on every side and the width of each shown bar, never negative.
  const int b = BorderWidth(), ext = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return QRect(b, b, std::max(width() - 2 * b - (vbarShown_ ? ext : 0), 0),
               std::max(height() - 2 * b - (hbarShown_ ? ext : 0), 0));
}
int TOrvexMView::ClientWidth() const { return ClientRect().width(); }
int TOrvexMView::ClientHeight() const { return ClientRect().height(); }

// gridWidth_ -1 fits the columns to the client width: 500 wide with cells 100 wide and borders of
// 4 gives (500-4)/104 = 4. Any other value is the column count, and 0 puts all entries in one row.
int TOrvexMView::Columns() const {
  if (gridWidth_ != -1) return gridWidth_;
  const int pitch = horizBorder_ + thumbW_;
  if (pitch <= 0) return 1;
  return (ClientWidth() - horizBorder_) / pitch;
}

// In the grid, cell (r, c) starts at c*104+4, r*104+4 for cells 100 wide with borders of 4. Single
// display puts every entry at the origin without the border. The extent leaves one border past the
// last cell: 10 entries in 4 columns end at y 212, giving a height of 316.
void TOrvexMView::ComputeLayout() {
  const int cols = Columns();
  int r = 0, c = 0, maxX = 0, maxY = 0;
  for (auto& e : entries_) {
    e->x = c * (thumbW_ + horizBorder_);
    e->y = r * (thumbH_ + vertBorder_);
    if (displayMode_ == mdGrid) {
      e->x += horizBorder_;
      e->y += vertBorder_;
    }
    e->row = r;
    e->column = c;
    maxX = std::max(maxX, e->x);
    maxY = std::max(maxY, e->y);
    ++c;
    if (displayMode_ == mdSingle || c == cols) {
      c = 0;
      if (displayMode_ == mdGrid) ++r;
    }
  }
  extentW_ = maxX + thumbW_ + horizBorder_;
  extentH_ = maxY + thumbH_ + vertBorder_;
}

void TOrvexMView::MaxScroll(int& maxX, int& maxY) const {
  maxX = std::max(extentW_ - ClientWidth(), 0);
  maxY = std::max(extentH_ - ClientHeight(), 0);
}

// Unchecked: it can name an index past the last entry, which At then rejects.
int TOrvexMView::IndexAtCell(int row, int column) const { return column + row * Columns(); }

int TOrvexMView::IndexAt(int x, int y) const {
  const int pitchX = thumbW_ + horizBorder_, pitchY = thumbH_ + vertBorder_;
  const int gx = x + scrollX_, gy = y + scrollY_;
  // Finds the cell by the pitch, then checks the point against that cell's own rectangle, so a
  // point in a border returns -1: x 2 falls in column 0, but the cell starts at 4.
  if (pitchX <= 0 || pitchY <= 0 || gx < 0 || gy < 0) return -1;
  const int i = IndexAtCell(gy / pitchY, gx / pitchX);
  const Entry* e = At(i);
  if (!e) return -1;
  const int left = e->x - scrollX_, top = e->y - scrollY_;
  return x >= left && x <= left + thumbW_ - 1 && y >= top && y <= top + thumbH_ ? i : -1;
}

int TOrvexMView::CellVisibility(int index) const {
  const Entry* e = At(index);
  if (!e) return 0;
  const int left = e->x - scrollX_, top = e->y - scrollY_, cw = ClientWidth(), ch = ClientHeight();
  if (left >= 0 && top >= 0 && left + thumbW_ <= cw && top + thumbH_ <= ch) return 2;
  return left < cw && top < ch && left + thumbW_ > 0 && top + thumbH_ > 0 ? 1 : 0;
}

void TOrvexMView::MakeVisible(int index) {
  const Entry* e = At(index);
  if (!e || CellVisibility(index) == 2) return;
  auto axis = [](int offset, int at, int size, int border, int client) {
    // Aligns the nearer edge: offset 0, client 300 and a cell at 404 that is 100 high give
    // min(400, 208) = 208, putting its bottom edge plus border at the client's bottom.
    if (at - border < offset) return at - border;
    if (at + size + border > offset + client) return std::min(at - border, at + size + border - client);
    return offset;
  };
  SetScrollXY(axis(scrollX_, e->x, thumbW_, horizBorder_, ClientWidth()),
              axis(scrollY_, e->y, thumbH_, vertBorder_, ClientHeight()));
}

void TOrvexMView::UpdateLayout() {
  // Inside an update block the layout waits for its end: a folder of thousands of entries is laid out once.
  if (layoutRunning_ || updateBlock_ > 0) return;
  layoutRunning_ = true;
  ComputeLayout();
  // Offsets are clamped into the new range each pass, and ViewChanged(0) reports a clamp; the loop
  // stops once the client size stays the same.
  for (int pass = 0; pass < kLayoutPasses; ++pass) {
    const QSize before = ClientRect().size();
    int maxX = 0, maxY = 0;
    MaxScroll(maxX, maxY);
    const int sx = std::min(scrollX_, maxX), sy = std::min(scrollY_, maxY);
    if (sx != scrollX_ || sy != scrollY_) {
      scrollX_ = sx;
      scrollY_ = sy;
      ViewChanged(0);
    }
    auto setBar = [&](QScrollBar* bar, bool& shown, bool allowed, int max, int page, int value) {
      shown = allowed && max > 0;
      if (shown) {
        // The bar is set from the grid's own state, so none of its signals may reach the grid
        // meanwhile.
        const QSignalBlocker block(bar);
        bar->setRange(0, max);
        bar->setPageStep(std::max(page, 1));
        bar->setSingleStep(1);
        bar->setValue(value);
      }
    };
    setBar(hbar_, hbarShown_, scrollBars_ == ssHorizontal || scrollBars_ == ssBoth, maxX, ClientWidth(), scrollX_);
    setBar(vbar_, vbarShown_, scrollBars_ == ssVertical || scrollBars_ == ssBoth, maxY, ClientHeight(), scrollY_);
    PlaceScrollBars();
    if (ClientRect().size() == before) break;
    ComputeLayout();  // the columns follow the client width
  }
  // Still inside layoutRunning_, so a subscriber that asks for a layout gets an immediate return.
  NotifySubscribers();
  layoutRunning_ = false;
  update();
}

void TOrvexMView::PlaceScrollBars() {
  const QRect c = ClientRect();
  const int ext = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  hbar_->setGeometry(c.left(), c.bottom() + 1, c.width(), ext);
  vbar_->setGeometry(c.right() + 1, c.top(), ext, c.height());
  hbar_->setVisible(hbarShown_);
  vbar_->setVisible(vbarShown_);
}

void TOrvexMView::MoveThumbs() {
  for (auto [bar, shown, pos] : {std::tuple{hbar_, hbarShown_, scrollX_}, std::tuple{vbar_, vbarShown_, scrollY_}}) {
    // A bar the user is dragging keeps its thumb where the mouse holds it.
    if (!shown || bar->isSliderDown()) continue;
    const QSignalBlocker block(bar);
    bar->setValue(pos);
  }
}

void TOrvexMView::ViewChanged(int change) {
  if (OnViewChange) OnViewChange(this, change);
}

void TOrvexMView::SetScrollXY(int x, int y) {
  // Compares the request before clamping, so a request beyond the range is still clamped and
  // applied; the layout is not recomputed and OnViewChange is not called.
  if (x == scrollX_ && y == scrollY_) return;
  int maxX = 0, maxY = 0;
  MaxScroll(maxX, maxY);
  scrollX_ = std::clamp(x, 0, maxX);
  scrollY_ = std::clamp(y, 0, maxY);
  update();
  MoveThumbs();
}

void TOrvexMView::ScrollRequest(Qt::Orientation bar, TOXScrollRequest request, int position) {
  const bool horz = bar == Qt::Horizontal;
  const TOXScrollBarParams& params = horz ? HScrollParams : VScrollParams;
  const int offset = horz ? scrollX_ : scrollY_;
  const int pitch = horz ? thumbW_ + horizBorder_ : thumbH_ + vertBorder_;
  // -1 takes the cell pitch for a line and the client size for a page: cells 100 high with borders
  // of 4 scroll 104 per line.
  const int line = params.LineStep == -1 ? pitch : params.LineStep;
  const int page = params.PageStep == -1 ? (horz ? ClientWidth() : ClientHeight()) : params.PageStep;
  int maxX = 0, maxY = 0;
  MaxScroll(maxX, maxY);
  int next = offset;
  switch (request) {
    case srLineUp: next = offset - line; break;
    case srLineDown: next = offset + line; break;
    case srPageUp: next = offset - page; break;
    case srPageDown: next = offset + page; break;
    case srThumbTrack:
      // Without tracking, a drag moves nothing until srThumbPosition arrives with the final
      // position.
      if (!params.Tracking) return;
      next = position;
      break;
    case srThumbPosition: next = position; break;
    case srTop: next = 0; break;
    case srBottom: next = horz ? maxX : maxY; break;
    case srEndScroll: return;
  }
  horz ? SetScrollX(next) : SetScrollY(next);
}

// ---------------------------------------------------------------- properties

#define OX_LAYOUT_SETTER(Name, member) \
  void TOrvexMView::Name(decltype(member) v) { \
    member = v;                                 \
    UpdateLayout();                             \
  }
// Each of these setters lays out again even when the value is the same; those further down return
// first on an unchanged value.
OX_LAYOUT_SETTER(SetThumbWidth, thumbW_)
OX_LAYOUT_SETTER(SetThumbHeight, thumbH_)
OX_LAYOUT_SETTER(SetHorizBorder, horizBorder_)
OX_LAYOUT_SETTER(SetVertBorder, vertBorder_)
OX_LAYOUT_SETTER(SetUpperGap, upperGap_)
OX_LAYOUT_SETTER(SetBottomGap, bottomGap_)
OX_LAYOUT_SETTER(SetVisibleSelection, visibleSelection_)
OX_LAYOUT_SETTER(SetGridWidth, gridWidth_)
OX_LAYOUT_SETTER(SetSelectionWidth, selectionWidth_)
OX_LAYOUT_SETTER(SetSelectionColor, selectionColor_)
OX_LAYOUT_SETTER(SetRemoveCorrupted, removeCorrupted_)
OX_LAYOUT_SETTER(SetDrawImageBackground, drawImageBackground_)
#undef OX_LAYOUT_SETTER

#define OX_CHANGE_SETTER(Name, member) \
  void TOrvexMView::Name(decltype(member) v) { \
    if (member == v) return;                    \
    member = v;                                 \
    UpdateLayout();                             \
  }
OX_CHANGE_SETTER(SetStyle, style_)
OX_CHANGE_SETTER(SetSelectionStyle, selectionStyle_)
OX_CHANGE_SETTER(SetEnableMultiSelect, enableMultiSelect_)
OX_CHANGE_SETTER(SetThumbnailsBorderWidth, borderWidth_)
OX_CHANGE_SETTER(SetThumbnailsBorderColor, borderColor_)
#undef OX_CHANGE_SETTER

void TOrvexMView::SetWallPaper(const gfx::TDib& picture) {
  wallPaper_ = picture;
  // Converted once here so each paint need not convert the picture again.
  wallPaperImage_ = picture.Empty() ? QImage() : platform::QImageOfDib(picture);
  UpdateLayout();
}

void TOrvexMView::SetWallPaperStyle(TOXWallPaperStyle s) {
  if (wallPaperStyle_ == s) return;
  wallPaperStyle_ = s;
  UpdateLayout();
}

void TOrvexMView::SetImageCacheSize(int v) {
  imageCacheSize_ = v;
  store_->SetMaxMapped(v);
}

void TOrvexMView::SetScrollBars(TOXScrollBars s) {
  scrollBars_ = s;
  // Both flags are cleared so ClientRect counts no bars; UpdateLayout then shows those that are
  // needed and allowed.
  hbarShown_ = vbarShown_ = false;
  PlaceScrollBars();
  UpdateLayout();
}

void TOrvexMView::SetBackground(gfx::TColor c) {
  TOXView::SetBackground(c);
  UpdateLayout();
}

void TOrvexMView::EndUpdateBlock() {
  // Unmatched ends never take the count below 0, and only the outermost end lays out;
  // EndUpdateBlockQuiet leaves the layout to the caller.
  if (updateBlock_ > 0) --updateBlock_;
  if (updateBlock_ == 0) UpdateLayout();
}

void TOrvexMView::EndUpdateBlockQuiet() {
  if (updateBlock_ > 0) --updateBlock_;
}

// ---------------------------------------------------------------- input

void TOrvexMView::resizeEvent(QResizeEvent* e) {
  TOXView::resizeEvent(e);
  UpdateLayout();
}

void TOrvexMView::mousePressEvent(QMouseEvent* e) {
  // After a double click the next press is ignored, which also clears the flag.
  if (doubleClickPending_) {
    doubleClickPending_ = false;
    return;
  }
  if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
  // Position and scroll offsets at the press, in client coordinates, are the base for the drag in
  // mouseMoveEvent.
  const QPoint p = e->position().toPoint() - ClientRect().topLeft();
  pressX_ = p.x();
  pressY_ = p.y();
  pressScrollX_ = scrollX_;
  pressScrollY_ = scrollY_;
  pressIndex_ = dragIndex_ = IndexAt(p.x(), p.y());
}

void TOrvexMView::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() == Qt::NoButton) return;
  const QPoint p = e->position().toPoint() - ClientRect().topLeft();
  if ((mouseInteract_ & MMouseBit(mmiSelect)) && enableMultiSelect_) {
    const int i = IndexAt(p.x(), p.y());
    // Acts only when the pointer enters another cell or a gap. Outside toggle mode with
    // keepCurrent_, the set restarts from the pressed cell (entry 0 when pressed in a gap); Shift
    // is forced so the range runs to the pointer.
    if (i != dragIndex_) {
      dragIndex_ = i;
      if (!toggleMode_ && keepCurrent_) {
        ReleaseCurrent();
        selected_ = -1;
        multi_.clear();
        Select(pressIndex_ >= 0 ? pressIndex_ : 0);
      }
      SelectAt(p.x(), p.y(), e->modifiers() | Qt::ShiftModifier);
    }
  }
  // The content follows the pointer: pressing at y 200 and moving to 150 scrolls 50 further down
  // than at the press.
  if (mouseInteract_ & MMouseBit(mmiScroll)) SetScrollXY(pressScrollX_ + pressX_ - p.x(), pressScrollY_ + pressY_ - p.y());
}

void TOrvexMView::mouseReleaseEvent(QMouseEvent* e) {
  // Only the left button selects, and nothing happens while playing.
  if (e->button() != Qt::LeftButton || animating_) return;
  const QPoint p = e->position().toPoint() - ClientRect().topLeft();
  if (mouseInteract_ & MMouseBit(mmiSelect)) SelectAt(p.x(), p.y(), e->modifiers());
  if (mouseInteract_ & MMouseBit(mmiScroll)) SetScrollXY(pressScrollX_ + pressX_ - p.x(), pressScrollY_ + pressY_ - p.y());
}

void TOrvexMView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    doubleClickPending_ = true;
    const QPoint p = e->position().toPoint() - ClientRect().topLeft();
    // The first click of the pair selected the cell; a double click in a gap opens nothing.
    if (const int i = IndexAt(p.x(), p.y()); i >= 0 && OnImageOpen) OnImageOpen(this, i);
  }
  TOXView::mouseDoubleClickEvent(e);
}

void TOrvexMView::wheelEvent(QWheelEvent* e) {
  // Accepted even when it scrolls nothing, so the wheel does not also go to the parent.
  if (const int dy = WheelScroll(e->pixelDelta(), e->angleDelta()); dy != 0) SetScrollY(scrollY_ + dy);
  e->accept();
}

int TOrvexMView::WheelScroll(QPoint pixelDelta, QPoint angleDelta) const {
  // A touchpad says how far its content moves in pixels: followed exactly, so it scrolls smoothly.
  if (!pixelDelta.isNull()) return -pixelDelta.y();
  // A wheel event moves one cell pitch whatever its size; a tilt sideways or the empty event that ends a
  // touchpad gesture moves nothing.
  if (angleDelta.y() == 0) return 0;
  const int pitch = thumbH_ + vertBorder_;
  return angleDelta.y() > 0 ? -pitch : pitch;
}

void TOrvexMView::keyPressEvent(QKeyEvent* e) {
  // While playing every key is swallowed, including those the base view would handle.
  if (animating_) return;
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && At(selected_) && OnImageOpen) {
    OnImageOpen(this, selected_);
    return;
  }
  if (!HandleKey(e->key(), e->modifiers())) TOXView::keyPressEvent(e);
}

void TOrvexMView::focusInEvent(QFocusEvent* e) {
  TOXView::focusInEvent(e);
  update();
}

void TOrvexMView::focusOutEvent(QFocusEvent* e) {
  TOXView::focusOutEvent(e);
  update();
}

}  // namespace ox
