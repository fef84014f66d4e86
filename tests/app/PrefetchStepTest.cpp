// Stepping through a folder in the main window: the neighbour decoded ahead is shown, pixel for pixel as its
// own load shows it, and a file rewritten meanwhile is read again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <cstring>

#include "tests/app/AppTestUtil.h"

namespace {

// Lets the pool's decodes arrive; gives up after a generous while (this waits, it does not time anything).
template <class F>
bool WaitFor(F done) {
  QDeadlineTimer deadline(20000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST_F(TMainFrmTest, SteppingShowsTheNeighbourDecodedAhead) {
  const std::string a = Picture("a.ppm", 30, 20, 1), b = Picture("b.ppm", 40, 10, 2);
  Picture("c.ppm", 8, 8, 3);
  Start({a});
  ASSERT_TRUE(WaitFor([&] { return frm->PrefetchedBytes() > 0; }));
  Click("NextPictureItem");
  EXPECT_EQ(frm->CurrentFile(), b);
  EXPECT_EQ(frm->PrefetchHits(), 1);
  gfx::TDib direct;
  ox::TOrvexIO io;
  io.SetAttachedBitmap(&direct);
  io.LoadFromFile(b);
  ASSERT_EQ(Width(), direct.Width());
  ASSERT_EQ(Height(), direct.Height());
  for (int y = 0; y < direct.Height(); ++y)
    ASSERT_EQ(std::memcmp(frm->Orvex->Picture().ScanLine(y), direct.ScanLine(y), size_t(direct.Width()) * 3), 0) << y;
  EXPECT_FALSE(frm->ImageModified);

  // Back, then the next picture rewritten by another program while it waits in the cache: the file is read.
  Click("PrevPictureItem");
  ASSERT_EQ(frm->CurrentFile(), a);
  ASSERT_TRUE(WaitFor([&] { return frm->PrefetchedBytes() > 0; }));
  const int hits = frm->PrefetchHits();
  Picture("b.ppm", 12, 34, 9);
  Click("NextPictureItem");
  EXPECT_EQ(frm->PrefetchHits(), hits);
  EXPECT_EQ(Width(), 12);
  EXPECT_EQ(Height(), 34);
}

}  // namespace
