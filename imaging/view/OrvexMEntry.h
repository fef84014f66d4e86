// The grid's record of one entry (private to the grid's sources).
#pragma once

#include <string>

#include "imaging/view/OrvexMView.h"

namespace ox {

struct TOrvexMView::Entry {
  Entry(TOrvexMView* owner, uint64_t entryId) : id(entryId), top(owner, 0), bottom(owner, 1), info(owner, 2) {}

  uint64_t id;
  TOXVirtualDIBList::Entry* picture = nullptr;
  int x = 0, y = 0, row = 0, column = 0;
  gfx::TColor backColor = 0;
  std::string fileName;
  int frameDelay = 0;
  int frames = 1;  // of the file: more than one puts a badge on the cell
  TOXMText top, bottom, info;
  TPictureState state = psNone;
  // Numbers the requests, so that the answer to one dropped meanwhile is not taken for the current one.
  uint64_t request = 0;
  // The file as it was when its picture was made.
  int64_t mtime = 0, mtimeNs = 0, size = 0;
};

}  // namespace ox
