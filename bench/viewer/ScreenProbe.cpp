// Times a viewer from outside, as a user sees it: from the process start (or a key press) until a marker
// colour is on the screen. Used by bench/viewer-compare; one X display, one viewer at a time.
//
//   screen-probe launch RRGGBB TIMEOUT_MS -- command [args...]
//       starts the command, prints "<ms> <pid>" once the colour shows; the command keeps running.
//   screen-probe key KEYSYM RRGGBB TIMEOUT_MS
//       presses and releases the key in the focused window, prints "<ms>" once the colour shows.
// Exit status 2 and "timeout" when the colour does not show in time.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Samples a grid of the screen: the marker covers far more than one cell of it in every layout a viewer
// chooses, and a few rows cost a fraction of a whole screen grab.
constexpr int kGrid = 24;
// JPEG and the viewers' filters move a flat colour by a few levels.
constexpr int kTolerance = 12;
constexpr auto kPollGap = std::chrono::microseconds(500);

struct TDisplayClose {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

struct TColour {
  int r = 0, g = 0, b = 0;
};

bool ParseColour(const char* hex, TColour& c) {
  if (std::strlen(hex) != 6) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(hex, &end, 16);
  if (*end) return false;
  c = {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
  return true;
}

bool Near(unsigned long pixel, const XImage& img, const TColour& c) {
  auto channel = [&](unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    return int((pixel >> shift) & mask) * 255 / int(mask ? mask : 1);
  };
  return std::abs(channel(img.red_mask) - c.r) <= kTolerance && std::abs(channel(img.green_mask) - c.g) <= kTolerance &&
         std::abs(channel(img.blue_mask) - c.b) <= kTolerance;
}

// Whether at least two sample points show the colour (one could be a stray pixel of a frame or icon). A row
// at a time: one round trip each.
bool ColourShows(Display* d, const TColour& c) {
  const Window root = DefaultRootWindow(d);
  XWindowAttributes a;
  XGetWindowAttributes(d, root, &a);
  int hits = 0;
  for (int gy = 0; gy < kGrid; ++gy) {
    const int y = (2 * gy + 1) * a.height / (2 * kGrid);
    XImage* img = XGetImage(d, root, 0, y, unsigned(a.width), 1, AllPlanes, ZPixmap);
    if (!img) continue;
    for (int gx = 0; gx < kGrid && hits < 2; ++gx)
      if (Near(XGetPixel(img, (2 * gx + 1) * a.width / (2 * kGrid), 0), *img, c)) ++hits;
    XDestroyImage(img);
    if (hits >= 2) return true;
  }
  return false;
}

// Milliseconds from `start` until the colour shows, or -1 after `timeoutMs`.
long WaitFor(Display* d, const TColour& c, TClock::time_point start, long timeoutMs) {
  for (;;) {
    const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count());
    if (ColourShows(d, c)) return ms;
    if (ms > timeoutMs) return -1;
    std::this_thread::sleep_for(kPollGap);
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: screen-probe launch RRGGBB TIMEOUT_MS -- command [args...]\n"
               "       screen-probe key KEYSYM RRGGBB TIMEOUT_MS\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return Usage();
  std::unique_ptr<Display, TDisplayClose> d(XOpenDisplay(nullptr));
  if (!d) {
    std::fprintf(stderr, "screen-probe: no X display\n");
    return 1;
  }
  const std::string mode = argv[1];
  TColour c;
  if (mode == "launch") {
    if (argc < 6 || std::strcmp(argv[4], "--") != 0 || !ParseColour(argv[2], c)) return Usage();
    const long timeout = std::atol(argv[3]);
    // The marker must not be on the screen before the viewer is.
    if (ColourShows(d.get(), c)) {
      std::fprintf(stderr, "screen-probe: the colour is already on the screen\n");
      return 1;
    }
    signal(SIGCHLD, SIG_IGN);
    const TClock::time_point start = TClock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      setsid();
      // The viewer must not hold the caller's output open: a shell reading it would wait for the viewer.
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
      }
      execvp(argv[5], argv + 5);
      _exit(127);
    }
    if (pid < 0) return 1;
    const long ms = WaitFor(d.get(), c, start, timeout);
    if (ms < 0) {
      std::printf("timeout %d\n", int(pid));
      return 2;
    }
    std::printf("%ld %d\n", ms, int(pid));
    return 0;
  }
  if (mode == "key") {
    if (!ParseColour(argv[3], c)) return Usage();
    const KeySym sym = XStringToKeysym(argv[2]);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d.get(), sym);
    if (!code) {
      std::fprintf(stderr, "screen-probe: no key %s\n", argv[2]);
      return 1;
    }
    const long timeout = std::atol(argv[4]);
    const TClock::time_point start = TClock::now();
    XTestFakeKeyEvent(d.get(), code, True, CurrentTime);
    XTestFakeKeyEvent(d.get(), code, False, CurrentTime);
    XFlush(d.get());
    const long ms = WaitFor(d.get(), c, start, timeout);
    if (ms < 0) {
      std::printf("timeout\n");
      return 2;
    }
    std::printf("%ld\n", ms);
    return 0;
  }
  return Usage();
}
