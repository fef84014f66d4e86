// The mail hand-over through xdg-email, which opens the desktop's mail client with the message.
#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/mail/Mail.h"

extern char** environ;

namespace platform {

namespace {

// Some mail clients keep xdg-email waiting until their compose window closes; after this long the
// hand-over counts as taken and the client is left running. Short: the window waits with it, and a desktop
// flags a window that does not answer for five seconds.
constexpr auto kClientWait = std::chrono::seconds(2);
constexpr auto kPoll = std::chrono::milliseconds(50);

}  // namespace

std::vector<std::string> TMailXdg::Arguments(const TMailMessage& m) {
  std::vector<std::string> args{"xdg-email", "--utf8"};
  if (!m.subject.empty()) args.insert(args.end(), {"--subject", m.subject});
  if (!m.body.empty()) args.insert(args.end(), {"--body", m.body});
  for (const auto& a : m.attachments) args.insert(args.end(), {"--attach", a});
  if (!m.to.empty()) args.push_back(m.to);
  return args;
}

bool TMailXdg::Send(const TMailMessage& message) {
  const std::vector<std::string> args = Arguments(message);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-email", nullptr, nullptr, argv.data(), environ) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + kClientWait;
  int status = 0;
  while (true) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0) return false;
    if (std::chrono::steady_clock::now() >= deadline) {
      // Reaped whenever it ends, so that no zombie is left behind.
      std::thread([pid] {
        int ended = 0;
        while (::waitpid(pid, &ended, 0) < 0 && errno == EINTR) {
        }
      }).detach();
      return true;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace platform
