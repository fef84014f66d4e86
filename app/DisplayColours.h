// Follows the colour profile of the screen the main window is on, as the desktop's colour manager gives it.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/desktop/Desktop.h"

class QWidget;

namespace app {

// Asks the desktop for the profile of the window's screen off the user-interface thread (the colour manager
// is another process that may be slow or absent), at once and again whenever the window moves to another
// screen; a profile that differs from the one in use becomes the display's and `changed` runs.
class TDisplayColours : public QObject {
 public:
  TDisplayColours(QWidget* window, platform::TDesktop* desktop, std::function<void()> changed);
  // Waits for a question in hand: the desktop object must outlive it.
  ~TDisplayColours() override;

 private:
  void LookUp();
  QWidget* window_;
  platform::TDesktop* desktop_;
  std::function<void()> changed_;
  std::thread worker_;
  bool asking_ = false, askAgain_ = false;  // user-interface thread only
};

}  // namespace app
