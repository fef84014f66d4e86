// TDisplayColours: one question to the desktop at a time, its answer handed back through the event loop.
#include "app/DisplayColours.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/colour/ColourTransform.h"

namespace app {

TDisplayColours::TDisplayColours(QWidget* window, platform::TDesktop* desktop, std::function<void()> changed)
    : window_(window), desktop_(desktop), changed_(std::move(changed)) {
  if (!desktop_ || !platform::ColourManagementBuilt()) return;
  if (QWindow* w = window_->windowHandle()) connect(w, &QWindow::screenChanged, this, [this] { LookUp(); });
  LookUp();
}

TDisplayColours::~TDisplayColours() {
  if (worker_.joinable()) worker_.join();
}

void TDisplayColours::LookUp() {
  // A question in hand is not waited for here: its answer asks again.
  if (asking_) {
    askAgain_ = true;
    return;
  }
  if (worker_.joinable()) worker_.join();
  asking_ = true;
  askAgain_ = false;
  const QScreen* screen = window_->screen();
  const std::string output = screen ? screen->name().toStdString() : std::string();
  worker_ = std::thread([this, output] {
    std::vector<uint8_t> profile = desktop_->DisplayColourProfile(output);
    // Queued to this object: dropped with it when the window closes first.
    QMetaObject::invokeMethod(
        this,
        [this, profile = std::move(profile)] {
          asking_ = false;
          if (askAgain_) return LookUp();
          const unsigned before = platform::DisplayProfileGeneration();
          if (platform::SetDisplayProfile(profile) && platform::DisplayProfileGeneration() != before && changed_)
            changed_();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace app
