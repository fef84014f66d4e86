// The thumbnail grid's painting and the pictures' way from the worker pool into the store.
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "imaging/view/OrvexMEntry.h"
#include "imaging/view/OrvexMView.h"
#include "platform/ui/QtColor.h"

namespace ox {

namespace {

// Bevel colours, passed through System().ResolveColor like every other colour here; kBevelGray
// also draws the dotted outline of a queued cell.
constexpr gfx::TColor kBevelGray = 0x808080, kWhite = 0xFFFFFF, kBlack = 0x000000;

// A one-pixel outline of (l, t)-(r, b) inclusive: top and left in one colour, bottom and right in another.
void Bevel(QPainter& p, int l, int t, int r, int b, const QColor& topLeft, const QColor& bottomRight) {
  // Endpoints are inclusive, so the corners (r, t) and (l, b) are drawn first in topLeft and then
  // overwritten by bottomRight.
  p.setPen(topLeft);
  p.drawLine(l, t, r, t);
  p.drawLine(l, t, l, b);
  p.setPen(bottomRight);
  p.drawLine(l, b, r, b);
  p.drawLine(r, t, r, b);
}

}  // namespace

// ---------------------------------------------------------------- loading

void TOrvexMView::Request(Entry& e) {
  // An entry without a file has nothing to decode. An entry already queued is not submitted again,
  // so each entry has at most one task in flight.
  if (e.fileName.empty() || e.state == psQueued) return;
  TThumbRequest r;
  r.fileName = e.fileName;
  // Only a thumbnail store wants the picture reduced; any other store keeps the decode at full
  // size.
  r.reduce = storeType_ == oxtThumb;
  // In device pixels, so that a HiDPI screen shows every pixel of the reduced picture.
  const qreal ratio = devicePixelRatioF();
  // Rounded up: a 101-pixel cell at ratio 1.5 asks for 152 device pixels, not 151.
  r.boxW = int(std::ceil(thumbW_ * ratio));
  r.boxH = int(std::ceil(thumbH_ * ratio));
  r.filter = thumbnailFilter_;
  r.background = e.backColor;
  r.sharedCache = sharedCache_;
  // The request number grows with each submission. DeliverPending drops any result whose number no
  // longer matches, so a late answer to an earlier task never lands.
  const uint64_t id = e.id, request = ++e.request;
  // The task holds its own reference to the inbox, so its push and count stay valid for as long as
  // it runs.
  std::shared_ptr<Inbox> inbox = inbox_;
  {
    // Counted before the task exists, so a task that finishes at once cannot take the count below
    // zero.
    std::lock_guard lock(inbox->mutex);
    ++inbox->outstanding;
  }
  // The task gets its own copy of the request. Its result is queued under the lock and the waiters
  // on `finished` are woken; nothing touches the entry off this thread.
  pending_[id] = pool_->Submit([inbox, id, request, r] {
    TThumbResult result = LoadThumbnail(r);
    std::lock_guard lock(inbox->mutex);
    inbox->results.push_back(Delivery{id, request, std::move(result)});
    --inbox->outstanding;
    inbox->finished.notify_all();
  }, group_);
  e.state = psQueued;
  ++decodeRequests_;
  // The timer drives DeliverPending, which stops it again once pending_ is empty.
  if (!deliverTimer_.isActive()) deliverTimer_.start();
}

// A task cancelled before it ran never decrements outstanding itself, so the canceller subtracts
// it here.
void TOrvexMView::Dropped(size_t count) {
  if (count == 0) return;
  std::lock_guard lock(inbox_->mutex);
  inbox_->outstanding -= int(count);
}

void TOrvexMView::DropPicture(Entry& e) {
  if (auto it = pending_.find(e.id); it != pending_.end()) {
    // A task that could not be cancelled still runs and counts itself down. Its result is
    // discarded because the entry leaves psQueued below.
    Dropped(pool_->Cancel(it->second) ? 1 : 0);
    pending_.erase(it);
  }
  if (e.picture) {
    // The selected entry's picture is lent out, so it is released before its image is deleted.
    if (At(selected_) == &e) ReleaseCurrent();
    store_->DeleteImage(e.picture);
    e.picture = nullptr;
  }
  e.state = psNone;
}

// Every entry returns to psNone; the repaint's PaintedCells then requests the visible ones again.
void TOrvexMView::ReloadPictures() {
  for (auto& e : entries_) DropPicture(*e);
  update();
}

void TOrvexMView::CancelInvisible(const std::vector<uint64_t>& visible) {
  const std::unordered_set<uint64_t> keep(visible.begin(), visible.end());
  for (auto it = pending_.begin(); it != pending_.end();) {
    auto entry = byId_.find(it->first);
    // The selected entry's decode is kept even when it is scrolled out of view.
    const bool wanted = keep.count(it->first) || (entry != byId_.end() && At(selected_) == entry->second);
    if (!wanted && pool_->Cancel(it->second)) {
      Dropped(1);
      // Back to psNone, so the next paint that finds the cell visible requests it again. A task
      // Cancel refuses stays in pending_ and is delivered normally.
      if (entry != byId_.end()) entry->second->state = psNone;
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
}

// The old image goes first. When AddDib then fails, the entry is left with no picture and, if it
// was current, stays released.
bool TOrvexMView::StoreReduced(Entry& e, const gfx::TDib& picture) {
  const bool current = At(selected_) == &e;
  if (e.picture) {
    if (current) ReleaseCurrent();
    store_->DeleteImage(e.picture);
    e.picture = nullptr;
  }
  e.picture = store_->AddDib(picture);
  if (!e.picture) return false;
  e.state = psReady;
  if (current) LendCurrent();
  return true;
}

bool TOrvexMView::StorePicture(int index, const gfx::TDib& bitmap) {
  Entry* e = At(index);
  if (!e || bitmap.Empty()) return false;
  // Stores other than thumbnails keep the bitmap as given.
  if (storeType_ != oxtThumb) return StoreReduced(*e, bitmap);
  int fw = 0, fh = 0;
  // Fitted in logical pixels: 400x300 into a 100x100 cell scales by min(100/300, 100/400) = 0.25,
  // giving 100x75.
  if (!FitInto(bitmap.Width(), bitmap.Height(), thumbW_, thumbH_, fw, fh)) return false;
  gfx::TDib reduced;
  // With no filter the picture is simply stretched, except a 1-bit picture, which goes through
  // fast linear resampling instead.
  if (thumbnailFilter_ == rfNone && bitmap.BitsPerPixel() != 1) {
    reduced = gfx::TDib(fw, fh, bitmap.PixelFormat());
    reduced.Canvas().StretchDraw(gfx::TRect{0, 0, fw, fh}, bitmap);
  } else if (!Resample(bitmap, reduced, fw, fh, thumbnailFilter_ == rfNone ? rfFastLinear : thumbnailFilter_)) {
    return false;
  }
  return StoreReduced(*e, reduced);
}

bool TOrvexMView::ReserveBlocks(int width, int height, int count, int bits) {
  // Thumbnail stores never reserve blocks; the call answers false for them.
  return storeType_ != oxtThumb && store_->ReserveBlocks(width, height, count, bits);
}

int TOrvexMView::DeliverPending() {
  std::vector<Delivery> arrived;
  {
    std::lock_guard lock(inbox_->mutex);
    // Swapping keeps the lock for a moment only; the workers are never held up while results are
    // stored and painted.
    arrived.swap(inbox_->results);
  }
  int count = 0;
  for (Delivery& d : arrived) {
    auto found = byId_.find(d.id);
    // The entry was deleted after its request went out.
    if (found == byId_.end()) continue;
    Entry& e = *found->second;
    // A stale request, or an entry dropped or cancelled since.
    if (e.request != d.request || e.state != psQueued) continue;
    pending_.erase(d.id);
    ++count;
    // The file's stamp as the worker saw it; PaintedCells compares it with the file on each paint.
    e.mtime = d.result.mtime;
    e.mtimeNs = d.result.mtimeNs;
    e.size = d.result.fileSize;
    e.frames = d.result.frames;
    if (OnImageInfo) {
      // The entry's index is found by a linear search, as OnImageInfo takes a position.
      const auto at = std::find_if(entries_.begin(), entries_.end(), [&](const auto& p) { return p.get() == &e; });
      OnImageInfo(this, int(at - entries_.begin()), d.result.pictureWidth, d.result.pictureHeight,
                  d.result.pictureBits);
    }
    if (d.result.ok) {
      e.backColor = d.result.background;
      if (!StoreReduced(e, d.result.picture)) e.state = psNoRoom;  // the file is fine: never removed as damaged
      continue;
    }
    e.state = psFailed;
    if (removeCorrupted_) {
      const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& p) { return p.get() == &e; });
      DeleteEntry(int(it - entries_.begin()));
    }
  }
  // A result still in flight for an erased task waits in the inbox until the next Request restarts
  // the timer, and is then discarded by the request check.
  if (pending_.empty()) deliverTimer_.stop();
  if (count > 0) update();
  return count;
}

// Lists the visible cells in ascending order, drops pictures whose file changed, requests missing
// ones and cancels decodes for anything no longer shown.
std::vector<int> TOrvexMView::PaintedCells() {
  std::vector<int> cells;
  const int cw = ClientWidth(), ch = ClientHeight();
  // Single display shows one entry: the one playing, or the one chosen to be shown.
  const int first = displayMode_ == mdSingle ? SingleIndex() : 0;
  const int n = displayMode_ == mdSingle ? std::min(EntryCount(), 1) : EntryCount();
  for (int i = first; i < first + n; ++i) {
    Entry& e = *entries_[size_t(i)];
    const int left = e.x - scrollX_, top = e.y - scrollY_;
    // Off screen when wholly past any edge: with a client 500 wide, a cell at left 500 is skipped.
    if (left >= cw || top >= ch || left + thumbW_ <= 0 || top + thumbH_ <= 0) continue;
    cells.push_back(i);
    if (e.fileName.empty()) continue;
    if (e.state == psReady || e.state == psFailed || e.state == psNoRoom) {
      int64_t mtime = 0, ns = 0, size = 0;
      // A file that cannot be stamped yields zeros. A file deleted since its load thus differs and
      // is tried again. A file that failed for being unreadable carries zeros too, so it stays
      // failed until it appears.
      FileStamp(e.fileName, mtime, ns, size);
      if (mtime != e.mtime || ns != e.mtimeNs || size != e.size) DropPicture(e);
    }
    if (e.state == psNone) Request(e);
  }
  std::vector<uint64_t> ids;
  for (int i : cells) ids.push_back(entries_[size_t(i)]->id);
  CancelInvisible(ids);
  return cells;
}

void TOrvexMView::RequestVisible() { PaintedCells(); }

// ---------------------------------------------------------------- painting

void TOrvexMView::paintEvent(QPaintEvent*) {
  // Nothing is painted while updates are blocked.
  if (updateBlock_ > 0) return;
  QPainter p(this);
  PaintBorder(p);
  const QRect client = ClientRect();
  const QColor face = platform::ToQColor(System().ResolveColor(platform::SysColorValue(platform::scBtnFace)));
  // Fills the corner square between the two scroll bars, which neither bar covers.
  if (hbarShown_ && vbarShown_) p.fillRect(client.right() + 1, client.bottom() + 1, vbar_->width(), hbar_->height(), face);
  p.setClipRect(client);
  // From here on, coordinates are relative to the client area, as the cells' x and y are.
  p.translate(client.topLeft());
  const QColor highlight = platform::ToQColor(System().ResolveColor(platform::SysColorValue(platform::scHighlight)));
  const QColor highlightText = platform::ToQColor(System().ResolveColor(platform::SysColorValue(platform::scHighlightText)));
  // The part not yet painted. Each cell removes its area, so the background is painted only around
  // the cells.
  QRegion rest(0, 0, client.width(), client.height());
  const std::vector<int> cells = PaintedCells();
  const int first = displayMode_ == mdSingle ? SingleIndex() : 0;
  const int n = displayMode_ == mdSingle ? std::min(EntryCount(), 1) : EntryCount();
  auto nextCell = cells.begin();
  for (int i = first; i < first + n; ++i) {
    // Reported for every entry, visible or not. The 64-bit product avoids overflow: entry 50 of
    // 200 gives 25.
    if (OnDrawProgress && n > 1) OnDrawProgress(this, int(int64_t(i) * 100 / n), i);
    // cells is ascending like this loop, so one forward walk of the iterator matches them.
    if (nextCell == cells.end() || *nextCell != i) continue;
    ++nextCell;
    const Entry& e = *entries_[size_t(i)];
    const int left = e.x - scrollX_, top = e.y - scrollY_;
    const bool shown = IsSelected(i) && visibleSelection_ && displayMode_ == mdGrid;
    const int frame = shown && selectionStyle_ == oxssAround ? (hasFocus() ? selectionWidth_ : 1) : 0;
    // The margin covers the wider of the selection frame and the border. A focused selection of
    // width 3 with a border of 1 adds 3 pixels on each side.
    const int m = std::max({frame, borderWidth_, 0});
    // Exactly what the cell paints: a column or row more would stay unpainted beside every cell.
    const QRect area(left - m, top - m, thumbW_ + 2 * m, thumbH_ + 2 * m);
    // Clipped to what is still unpainted, so overlapping margins of neighbouring cells are not
    // painted twice.
    p.setClipRegion(rest & area);
    DrawCell(p, i, highlight, highlightText);
    rest -= area;
  }
  p.setClipRegion(rest);
  const QRect area(0, 0, client.width(), client.height());
  const QImage& wall = wallPaperImage_;
  if (!wall.isNull() && wallPaperStyle_ == oxwoStretch) {
    p.drawImage(area, wall);
  } else if (!wall.isNull() && wallPaperStyle_ == oxwoTile) {
    p.drawTiledPixmap(area, QPixmap::fromImage(wall));
  } else {
    // A wallpaper that is neither stretched nor tiled is drawn once at the top left, and the
    // background colour fills only the rest.
    if (!wall.isNull()) {
      p.drawImage(0, 0, wall);
      p.setClipRegion(rest - QRegion(wall.rect()));
    }
    p.fillRect(area, platform::ToQColor(System().ResolveColor(Background())));
  }
  // 100 marks the end of the paint.
  if (OnDrawProgress && n > 1) OnDrawProgress(this, 100, 0);
}

// The number of frames or pages in the picture's lower right corner, light on dark, as a tag on the picture.
void TOrvexMView::DrawFrameBadge(QPainter& p, const QRect& picture, int frames) {
  QFont font = p.font();
  // Four-fifths of the painter's font, but never below 6 points.
  font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.8));
  const QFontMetrics fm(font);
  const QString text = QString::number(frames);
  const int pad = 3, w = fm.horizontalAdvance(text) + 2 * pad, h = fm.height();
  // No badge when it and a one-pixel margin would not fit inside the picture.
  if (w + 2 > picture.width() || h + 2 > picture.height()) return;
  const QRect badge(picture.right() - w - 1, picture.bottom() - h - 1, w, h);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 170));
  p.drawRoundedRect(badge, 3, 3);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(badge, Qt::AlignCenter, text);
  p.restore();
}

void TOrvexMView::DrawCell(QPainter& p, int i, const QColor& highlight, const QColor& highlightText) {
  Entry& e = *entries_[size_t(i)];
  const int left = e.x - scrollX_, top = e.y - scrollY_;
  auto color = [&](gfx::TColor c) { return platform::ToQColor(System().ResolveColor(c)); };
  // The info line reserves its font's height at the bottom of the cell.
  const int infoH = e.info.Caption().empty() ? 0 : QFontMetrics(e.info.Font).height();
  // Height left for the picture: a 120-pixel cell with gaps of 4 and 4 and a 16-pixel info line
  // leaves 96.
  const int availH = thumbH_ - bottomGap_ - upperGap_ - infoH;
  const bool shown = IsSelected(i) && visibleSelection_ && displayMode_ == mdGrid;
  const bool acdShown = shown && selectionStyle_ == oxssACD;
  const QColor around = acdShown ? highlight : drawImageBackground_ ? color(e.backColor) : color(thumbsBackground_);
  // The whole cell is filled first, then again in `around` once there is a picture to show.
  p.fillRect(left, top, thumbW_, thumbH_, acdShown ? highlight : color(thumbsBackground_));

  int px = 0, py = 0, fw = 0, fh = 0;
  bool hasPicture = false;
  if (e.picture) {
    const int w = store_->ImageWidth(e.picture), h = store_->ImageHeight(e.picture), bits = store_->ImageBits(e.picture);
    const uint8_t* bottom = store_->ImagePixels(e.picture);
    if (bottom && FitInto(w, h, thumbW_, availH, fw, fh)) {
      hasPicture = true;
      px = left + (thumbW_ - fw) / 2;
      py = top + upperGap_ + (availH - fh) / 2;
      p.fillRect(left, top, thumbW_, thumbH_, around);
      QImage img(w, h, bits == 1 ? QImage::Format_Mono : QImage::Format_BGR888);
      if (bits == 1) img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
      // Stored rows are padded to 4 bytes. A 101-pixel 24-bit row takes 304 bytes, of which 303
      // are copied; a 10-pixel 1-bit row takes 4, copying 2.
      const int64_t rowLen = (int64_t(w) * bits + 31) / 32 * 4;
      const size_t bytes = size_t((int64_t(w) * bits + 7) / 8);
      // The store's rows run bottom-up, so row y is read from h - 1 - y.
      for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), bottom + (h - 1 - y) * rowLen, bytes);
      // Smoothing only when the picture is shrunk, so enlarged pixels stay sharp.
      p.setRenderHint(QPainter::SmoothPixmapTransform, fw < w || fh < h);
      p.drawImage(QRect(px, py, fw, fh), img);
      if (e.frames > 1) DrawFrameBadge(p, QRect(px, py, fw, fh), e.frames);
    }
  }
  if (!hasPicture && e.state == psFailed) {
    // A damaged file: a cross and the word over the cell, so the folder goes on around it.
    const QRect box(left + 6, top + upperGap_ + 4, thumbW_ - 12, std::max(availH - 8, 1));
    p.setPen(QColor(160, 64, 64));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
    p.setPen(acdShown ? highlightText : QColor(96, 0, 0));
    p.drawText(box, Qt::AlignCenter, tr("damaged"));
  } else if (!hasPicture && e.state == psNoRoom) {
    const QRect box(left + 4, top + upperGap_ + 2, thumbW_ - 8, std::max(availH - 4, 1));
    p.setPen(acdShown ? highlightText : QColor(96, 0, 0));
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, tr("out of space: the temporary folder is full"));
  } else if (!hasPicture && e.state == psQueued) {
    // Waiting for a worker: the place the picture will take.
    p.setPen(QPen(color(kBevelGray), 1, Qt::DotLine));
    p.drawRect(left + 8, top + upperGap_ + 8, thumbW_ - 17, std::max(availH - 17, 1));
  }

  // A caption wider than the cell is shortened with an ellipsis: names in the middle, so that the number
  // and the extension stay.
  auto shortened = [&](const TOXMText& t, Qt::TextElideMode mode) {
    // Two pixels narrower than the cell; never below 1, so a tiny cell still yields a valid width.
    return QFontMetrics(t.Font).elidedText(QString::fromStdString(t.Caption()), mode, std::max(thumbW_ - 2, 1));
  };
  auto caption = [&](const TOXMText& t, int x, int y, const QString& s) {
    QFontMetrics fm(t.Font);
    p.setFont(t.Font);
    // The caption's background spans only the text, not the whole cell width.
    p.fillRect(x, y, fm.horizontalAdvance(s), fm.height(), acdShown ? highlight : color(t.Background));
    p.setPen(acdShown ? highlightText : palette().color(QPalette::WindowText));
    p.drawText(QRect(x, y, fm.horizontalAdvance(s), fm.height()), Qt::AlignLeft | Qt::AlignTop, s);
    return fm;
  };
  if (!e.top.Caption().empty()) {
    const QString s = shortened(e.top, Qt::ElideRight);
    caption(e.top, left + (thumbW_ - QFontMetrics(e.top.Font).horizontalAdvance(s)) / 2, top, s);
  }
  if (!e.info.Caption().empty()) {
    const QString s = shortened(e.info, Qt::ElideRight);
    caption(e.info, left + (thumbW_ - QFontMetrics(e.info.Font).horizontalAdvance(s)) / 2,
            top + thumbH_ - bottomGap_ - infoH, s);
  }
  int bandH = 0;
  if (!e.bottom.Caption().empty()) {
    const QFontMetrics fm(e.bottom.Font);
    const QString s = shortened(e.bottom, Qt::ElideMiddle);
    const int band = fm.height(), tw = fm.horizontalAdvance(s);
    p.fillRect(QRect(QPoint(left, top + thumbH_ - band - 1), QPoint(left + thumbW_ - 1, top + thumbH_ - 1)),
               acdShown ? highlight : color(e.bottom.Background));
    caption(e.bottom, left + (thumbW_ - tw - 2) / 2 + 1, top + thumbH_ - band - 1, s);
    // The bottom band plus 3 pixels; the ACD bevels use it to frame the band and the area above it
    // separately.
    bandH = band + 3;
  }
  if (style_ == oxmsACD) {
    if (hasPicture) Bevel(p, px, py, px + fw - 1, py + fh - 1, color(kBevelGray), color(kWhite));
    if (upperGap_ + bottomGap_ > 0 || !e.info.Caption().empty())
      Bevel(p, left, top, left + thumbW_ - 1, top + thumbH_ - bandH - 1, color(kWhite), color(kBlack));
    if (!e.bottom.Caption().empty())
      Bevel(p, left, top + thumbH_ - bandH + 2, left + thumbW_ - 1, top + thumbH_ - 1, color(kBevelGray), color(kWhite));
  }
  // The handler draws after the picture and captions but before the selection frame and border,
  // which stay on top.
  if (OnImageDraw) OnImageDraw(this, i, left, top, p);
  p.setBrush(Qt::NoBrush);
  if (shown && selectionStyle_ == oxssAround) {
    p.setPen(color(selectionColor_));
    const int m = hasFocus() ? selectionWidth_ : 1;
    // Ring j lies j pixels outside the cell: with a one-pixel pen, drawRect(left - 1, top - 1,
    // thumbW_ + 1, thumbH_ + 1) outlines exactly one pixel beyond each side.
    for (int j = 1; j <= m; ++j) p.drawRect(left - j, top - j, thumbW_ + 2 * j - 1, thumbH_ + 2 * j - 1);
  }
  p.setPen(color(borderColor_));
  // The border uses the same rings, so for j up to borderWidth_ it paints over the selection
  // frame.
  for (int j = 1; j <= borderWidth_; ++j) p.drawRect(left - j, top - j, thumbW_ + 2 * j - 1, thumbH_ + 2 * j - 1);
}

}  // namespace ox
