// TOrvexMView: the thumbnail grid: entries with three captions, layout, scrolling, selection by mouse and keys,
// and pictures loaded on the worker pool the first time their cells are painted.
#pragma once

#include <QFont>
#include <QImage>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "imaging/model/oxthreadpool.h"
#include "imaging/model/oxvirtual.h"
#include "imaging/proc/oxresample.h"
#include "imaging/view/OXView.h"
#include "imaging/view/OrvexMLoad.h"
#include "imaging/view/OrvexTypes.h"

class QPainter;

namespace ox {

class TOrvexMView;

enum TOXStoreType { oxtNormal, oxtThumb };
enum TOXMDisplayMode { mdGrid, mdSingle };
enum TOXSStyle { oxssAround, oxssACD };
enum TOXMStyle { oxmsFlat, oxmsACD };
enum TOXWallPaperStyle { oxwoNormal, oxwoStretch, oxwoTile };
enum TOXMMouseInteractItem { mmiScroll, mmiSelect };
using TOXMMouseInteract = uint8_t;
constexpr TOXMMouseInteract MMouseBit(TOXMMouseInteractItem i) { return TOXMMouseInteract(1u << i); }
enum TOXMKeyInteractItem { mkiMoveSelected };
using TOXMKeyInteract = uint8_t;
enum TOXMultiSelectionOption { oxmoRegion };
using TOXMultiSelectionOptions = uint8_t;

// One caption of an entry; Position 0 top, 1 bottom, 2 information.
class TOXMText {
 public:
  TOXMText(TOrvexMView* owner, int position);
  const std::string& Caption() const { return caption_; }
  // May enlarge the grid's upper or bottom gap to hold the text.
  void SetCaption(const std::string& text);
  QFont Font;
  gfx::TColor Background;
  int Position() const { return position_; }

 private:
  TOrvexMView* owner_;
  int position_;
  std::string caption_;
};

class TOrvexMView : public TOXView {
  Q_OBJECT

 public:
  // Where an entry's picture stands; psNoRoom: read, but the store could not take it (its temporary folder is
  // full or cannot be written).
  enum TPictureState { psNone, psQueued, psReady, psFailed, psNoRoom };

  // pool: where pictures are decoded; the program's pool when null.
  explicit TOrvexMView(QWidget* parent = nullptr, const platform::ISystem* system = nullptr,
                       TOXThreadPool* pool = nullptr);
  ~TOrvexMView() override;

  // --- entries ---
  int AddEntry();
  void InsertEntry(int index);
  void InsertEntryQuiet(int index);
  void DeleteEntry(int index);
  void ClearEntries();
  int EntryCount() const { return int(entries_.size()); }
  std::string EntryFile(int index) const;
  void SetEntryFile(int index, const std::string& fileName);
  // Stores a picture for the entry (reduced to the cell in thumbnail storage); false when it cannot be stored.
  bool StorePicture(int index, const gfx::TDib& bitmap);
  // Makes room in the store for `count` more whole pictures at once; false when it cannot (they then take room
  // as they come) or when the grid keeps thumbnails, whose size is the cell's.
  bool ReserveBlocks(int width, int height, int count, int bits);
  void SetEntryBackColor(int index, gfx::TColor c);
  void SetFrameDelay(int index, int ms);
  // The entry's time in playback in milliseconds; 0 without the entry.
  int FrameDelay(int index) const;
  TOXMText* TopCaption(int index);
  TOXMText* BottomCaption(int index);
  TOXMText* InfoCaption(int index);
  int EntryRow(int index) const;
  int EntryColumn(int index) const;
  TPictureState PictureState(int index) const;
  // Width and height of the stored picture; false without one.
  bool PictureSize(int index, int& w, int& h);
  // The stored picture's pixel at (x, y) from the top as 0x00BBGGRR; false without one.
  bool PicturePixel(int index, int x, int y, gfx::TColor& c);

  // --- selection ---
  int SelectedIndex() const { return selected_; }
  void SetSelectedIndex(int index);
  void ClearSelection();
  const std::vector<int>& MultiSelected() const { return multi_; }
  bool IsSelected(int index) const;
  // Selecting at a client point as a mouse release with these modifiers does.
  void SelectAt(int x, int y, Qt::KeyboardModifiers mods);
  // The key handling of the grid; false for a key it does not handle.
  bool HandleKey(int key, Qt::KeyboardModifiers mods);
  gfx::TDib* Image() override { return currentBitmap_; }
  TOXMask* AlphaMask() override { return nullptr; }
  void BeginUpdateBlock() override { ++updateBlock_; }
  void EndUpdateBlock() override;
  void EndUpdateBlockQuiet() override;

  // --- geometry ---
  int IndexAt(int x, int y) const;
  int IndexAtCell(int row, int column) const;
  // 2 fully inside the client area, 1 partly, 0 not (or no such entry).
  int CellVisibility(int index) const;
  // Scrolls the least distance that shows the whole cell (its top left when it is larger than the client).
  void MakeVisible(int index);
  int Columns() const;
  int ScrollX() const { return scrollX_; }
  int ScrollY() const { return scrollY_; }
  void SetScrollX(int x) { SetScrollXY(x, scrollY_); }
  void SetScrollY(int y) { SetScrollXY(scrollX_, y); }
  void SetScrollXY(int x, int y);
  void MaxScroll(int& maxX, int& maxY) const;
  int ExtentW() const { return extentW_; }
  int ExtentH() const { return extentH_; }
  int ClientWidth() const;
  int ClientHeight() const;
  void UpdateLayout();

  // --- loading ---
  // Moves the pictures the workers finished into the store; returns how many arrived. Runs by itself on a
  // timer while work is out.
  int DeliverPending();
  // Entries whose decode is queued or running.
  int PendingCount() const { return int(pending_.size()); }
  // Asks for the pictures of the cells on screen now, as a paint does (for callers without a paint).
  void RequestVisible();
  // Decodes started since the grid was made (a file asked again after a change counts again).
  int DecodeRequests() const { return decodeRequests_; }
  // Drops every picture and the work in hand, so that the cells on screen are made again (after a change of
  // the cell size, when the pictures stored are too small for the new cells).
  void ReloadPictures();

  // --- properties ---
  TOXScrollBars ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TOXScrollBars s);
  TOXStoreType StoreType() const { return storeType_; }
  void SetStoreType(TOXStoreType t) { storeType_ = t; }
  int ThumbWidth() const { return thumbW_; }
  int ThumbHeight() const { return thumbH_; }
  void SetThumbWidth(int v);
  void SetThumbHeight(int v);
  int HorizBorder() const { return horizBorder_; }
  int VertBorder() const { return vertBorder_; }
  void SetHorizBorder(int v);
  void SetVertBorder(int v);
  int UpperGap() const { return upperGap_; }
  int BottomGap() const { return bottomGap_; }
  void SetUpperGap(int v);
  void SetBottomGap(int v);
  bool VisibleSelection() const { return visibleSelection_; }
  void SetVisibleSelection(bool v);
  TOXMMouseInteract MouseInteract() const { return mouseInteract_; }
  void SetMouseInteract(TOXMMouseInteract m) { mouseInteract_ = m; }
  TOXMKeyInteract KeyInteract() const { return keyInteract_; }
  void SetKeyInteract(TOXMKeyInteract k) { keyInteract_ = k; }
  TOXMDisplayMode DisplayMode() const { return displayMode_; }
  // While playing this only changes the mode restored when playback stops.
  void SetDisplayMode(TOXMDisplayMode m);

  // Playback: the entries one after another at the origin, each for its frame delay (at least 10 ms),
  // looping; stopping restores the display mode and the selection of before. Inserting, deleting or clearing
  // entries stops it; while it runs, selection keys and clicks do nothing.
  bool Animating() const { return animating_; }
  void SetAnimating(bool on);
  // The entry shown in single display (clamped to the entries when painted).
  int ShownFrame() const { return shownFrame_; }
  void SetShownFrame(int index) { shownFrame_ = std::max(index, 0); }
  int GridWidth() const { return gridWidth_; }
  void SetGridWidth(int v);
  int SelectionWidth() const { return selectionWidth_; }
  void SetSelectionWidth(int v);
  gfx::TColor SelectionColor() const { return selectionColor_; }
  void SetSelectionColor(gfx::TColor c);
  TOXSStyle SelectionStyle() const { return selectionStyle_; }
  void SetSelectionStyle(TOXSStyle s);
  TOXMStyle Style() const { return style_; }
  void SetStyle(TOXMStyle s);
  gfx::TColor ThumbnailsBackground() const { return thumbsBackground_; }
  void SetThumbnailsBackground(gfx::TColor c) { thumbsBackground_ = c; }
  int ThumbnailsBorderWidth() const { return borderWidth_; }
  void SetThumbnailsBorderWidth(int v);
  gfx::TColor ThumbnailsBorderColor() const { return borderColor_; }
  void SetThumbnailsBorderColor(gfx::TColor c);
  bool RemoveCorrupted() const { return removeCorrupted_; }
  void SetRemoveCorrupted(bool v);
  bool DrawImageBackground() const { return drawImageBackground_; }
  void SetDrawImageBackground(bool v);
  int ImageCacheSize() const { return imageCacheSize_; }
  void SetImageCacheSize(int v);
  bool EnableMultiSelect() const { return enableMultiSelect_; }
  void SetEnableMultiSelect(bool v);
  TOXMultiSelectionOptions MultiSelectionOptions() const { return multiOptions_; }
  void SetMultiSelectionOptions(TOXMultiSelectionOptions o) { multiOptions_ = o; }
  TResampleFilter ThumbnailFilter() const { return thumbnailFilter_; }
  void SetThumbnailFilter(TResampleFilter f) { thumbnailFilter_ = f; }
  // Read and fill the desktop's shared thumbnail cache (off by default).
  bool SharedThumbnailCache() const { return sharedCache_; }
  void SetSharedThumbnailCache(bool on) { sharedCache_ = on; }
  void SetBackground(gfx::TColor c) override;
  // The picture painted behind the cells; an empty one paints the background colour.
  const gfx::TDib& WallPaper() const { return wallPaper_; }
  void SetWallPaper(const gfx::TDib& picture);
  TOXWallPaperStyle WallPaperStyle() const { return wallPaperStyle_; }
  void SetWallPaperStyle(TOXWallPaperStyle s);

  TOXScrollBarParams HScrollParams, VScrollParams;
  void ScrollRequest(Qt::Orientation bar, TOXScrollRequest request, int position = 0);
  // How far down a wheel or touchpad event scrolls: pixel deltas as they come, a wheel event one cell pitch.
  int WheelScroll(QPoint pixelDelta, QPoint angleDelta) const;

  // For subscribers: the last insertion (1) or deletion (2), reset on reading.
  int TakeChangeKind();
  int ChangeIndex() const { return lastChangeIndex_; }

  std::function<void(TOrvexMView* sender, int idx)> OnImageSelect;
  // A picture's header as a worker read it (bits 0 when it could not be read), when the cell's picture arrives.
  std::function<void(TOrvexMView* sender, int idx, int width, int height, int bits)> OnImageInfo;
  // A left double click on a cell, or Enter or Return with a current entry: the user wants that picture.
  std::function<void(TOrvexMView* sender, int idx)> OnImageOpen;
  std::function<void(TOrvexMView* sender, int idx, int left, int top, QPainter& p)> OnImageDraw;
  std::function<void(TOrvexMView* sender, int change)> OnViewChange;
  // During a paint of more than one entry: per cent done and the entry reached; 100 at the end.
  std::function<void(TOrvexMView* sender, int per, int idx)> OnDrawProgress;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  struct Entry;
  // What the workers hand back; shared with them, so it outlives a grid that goes away first.
  struct Delivery {
    uint64_t id, request;
    TThumbResult result;
  };
  struct Inbox {
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<Delivery> results;
    // Tasks submitted and neither dropped nor finished.
    int outstanding = 0;
  };
  // Counts tasks the pool dropped before they started.
  void Dropped(size_t count);

  Entry* At(int index) const;
  void DoInsert(int index, bool quiet);
  void Select(int index);
  void SelectRange(int index, Qt::KeyboardModifiers mods);
  void Changed();
  void ComputeLayout();
  void PlaceScrollBars();
  void MoveThumbs();
  void ViewChanged(int change);
  void Request(Entry& e);
  void DropPicture(Entry& e);
  void CancelInvisible(const std::vector<uint64_t>& visible);
  // Indices of the cells that meet the client area, asking for their pictures (a changed file again).
  std::vector<int> PaintedCells();
  bool StoreReduced(Entry& e, const gfx::TDib& picture);
  void LendCurrent();
  void ReleaseCurrent();
  void DrawCell(QPainter& p, int i, const QColor& highlight, const QColor& highlightText);
  static void DrawFrameBadge(QPainter& p, const QRect& picture, int frames);
  QRect ClientRect() const;

  std::vector<std::unique_ptr<Entry>> entries_;
  std::unordered_map<uint64_t, Entry*> byId_;
  uint64_t nextId_ = 1;
  std::unique_ptr<TOXVirtualDIBList> store_;
  TOXThreadPool* pool_;
  uint64_t group_;
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  std::unordered_map<uint64_t, TOXThreadPool::TTaskId> pending_;
  QTimer deliverTimer_;
  void PlaybackStep();
  // The entry painted in single display.
  int SingleIndex() const { return EntryCount() == 0 ? 0 : std::clamp(shownFrame_, 0, EntryCount() - 1); }
  QTimer frameTimer_;
  bool animating_ = false, stepRunning_ = false, destroying_ = false;
  int shownFrame_ = 0, savedIndex_ = -1;
  TOXMDisplayMode savedDisplayMode_ = mdGrid;
  int decodeRequests_ = 0;

  int selected_ = -1;
  gfx::TDib* currentBitmap_ = nullptr;
  std::vector<int> multi_;
  bool toggleMode_ = false, keepCurrent_ = false;
  int scrollX_ = 0, scrollY_ = 0, extentW_ = 0, extentH_ = 0;
  int pressX_ = 0, pressY_ = 0, pressScrollX_ = 0, pressScrollY_ = 0, pressIndex_ = -1, dragIndex_ = -1;
  bool doubleClickPending_ = false;
  int updateBlock_ = 0;
  bool layoutRunning_ = false;
  int lastChangeKind_ = 0, lastChangeIndex_ = 0;
  QScrollBar* hbar_ = nullptr;
  QScrollBar* vbar_ = nullptr;
  bool hbarShown_ = false, vbarShown_ = false;

  TOXScrollBars scrollBars_ = ssNone;
  TOXStoreType storeType_ = oxtNormal;
  int thumbW_ = 100, thumbH_ = 100, horizBorder_ = 4, vertBorder_ = 4, upperGap_ = 0, bottomGap_ = 0;
  bool visibleSelection_ = true;
  TOXMMouseInteract mouseInteract_ = MMouseBit(mmiSelect);
  TOXMKeyInteract keyInteract_ = 1;
  TOXMDisplayMode displayMode_ = mdGrid;
  int gridWidth_ = 0, selectionWidth_ = 3;
  gfx::TColor selectionColor_ = 0x0000FF;
  TOXSStyle selectionStyle_ = oxssAround;
  TOXMStyle style_ = oxmsACD;
  gfx::TColor thumbsBackground_, borderColor_;
  int borderWidth_ = 0;
  bool removeCorrupted_ = false, drawImageBackground_ = false, enableMultiSelect_ = false;
  int imageCacheSize_ = kVirtualMaxMapped;
  TOXMultiSelectionOptions multiOptions_ = 0;
  TResampleFilter thumbnailFilter_ = rfFastLinear;
  bool sharedCache_ = false;
  gfx::TDib wallPaper_;
  QImage wallPaperImage_;
  TOXWallPaperStyle wallPaperStyle_ = oxwoNormal;

  friend class TOXMText;
};

}  // namespace ox
