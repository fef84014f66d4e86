// The file services for real: the freedesktop Trash, the read-only bits and the mail hand-over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/fs/Fs.h"
#include "platform/mail/Mail.h"
#include "platform/shell/ShellQt.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::TEnv;
using testsupport::WriteFile;

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace

// The file manager finds the file in the Trash with where it came from, and restoring gives it back whole.
TEST(FileServices, TrashKeepsTheFileRestorable) {
  testsupport::TTempDir dir;
  std::filesystem::create_directories(dir.path / "data");
  std::filesystem::create_directories(dir.path / "pictures");
  TEnv home("HOME", dir.path.string());
  TEnv data("XDG_DATA_HOME", dir / "data");
  const std::string file = dir / "pictures/a b.png";
  std::string bytes("\x89PNG\r\n\x1a\n\0\1\2", 11);
  WriteFile(file, bytes);

  TShellQt shell;
  ASSERT_TRUE(shell.MoveToTrash(file));
  EXPECT_FALSE(std::filesystem::exists(file));
  const std::string trashed = dir / "data/Trash/files/a b.png";
  const std::string info = ReadFile(dir / "data/Trash/info/a b.png.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u) << info;
  // The original place; file managers take it URI-escaped, which Qt 6.4 leaves out (the same for this name).
  const bool plain = info.find("\nPath=" + file + "\n") != std::string::npos;
  const bool escaped = info.find("\nPath=" + (dir.path / "pictures").string() + "/a%20b.png\n") != std::string::npos;
  EXPECT_TRUE(plain || escaped) << info;
  EXPECT_NE(info.find("DeletionDate="), std::string::npos);
  std::filesystem::rename(trashed, file);
  EXPECT_EQ(ReadFile(file), bytes);

  EXPECT_FALSE(shell.MoveToTrash(dir / "pictures/none.png"));
}

TEST(FileServices, ReadOnlyBits) {
  testsupport::TTempDir dir;
  TFsLinux fs(dir / "vantrel");
  const std::string file = dir / "a.png";
  WriteFile(file, "x");
  const mode_t mask = umask(022);
  struct TCase {
    mode_t before;
    bool readOnly;
    mode_t after;
  };
  const TCase cases[] = {
      {0664, true, 0444}, {0444, false, 0644},  // the umask keeps the group's write bit off
      {0400, false, 0600}, {0755, true, 0555}, {0640, false, 0640},
  };
  for (const TCase& c : cases) {
    chmod(file.c_str(), c.before);
    EXPECT_TRUE(fs.SetReadOnly(file, c.readOnly));
    EXPECT_EQ(ModeOf(file), c.after) << std::oct << c.before;
    EXPECT_EQ(fs.Stat(file).ReadOnly, c.readOnly);
  }
  umask(mask);
  EXPECT_FALSE(fs.SetReadOnly(dir / "none.png", true));
}

// A stand-in xdg-email on the search path records what it is given, one argument a line.
TEST(FileServices, MailThroughXdgEmail) {
  testsupport::TTempDir dir;
  const std::string log = dir / "args";
  WriteFile(dir / "xdg-email", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done\nexit $FAIL\n");
  chmod((dir / "xdg-email").c_str(), 0755);
  TEnv path("PATH", dir.path.string() + ":/usr/bin:/bin");
  TEnv fail("FAIL", "0");

  TMailXdg mail;
  TMailMessage m{"ann@example.org", "<no subject>", "one\ntwo\nthree", {"/pics/a b.png"}};
  ASSERT_TRUE(mail.Send(m));
  EXPECT_EQ(ReadFile(log),
            "--utf8\n--subject\n<no subject>\n--body\none\ntwo\nthree\n--attach\n/pics/a b.png\nann@example.org\n");

  // Nothing to attach and no recipient: the mail client asks for one.
  std::filesystem::remove(log);
  ASSERT_TRUE(mail.Send(TMailMessage{"", "s", "", {}}));
  EXPECT_EQ(ReadFile(log), "--utf8\n--subject\ns\n");

  TEnv failing("FAIL", "3");
  EXPECT_FALSE(mail.Send(m));
  TEnv nowhere("PATH", dir / "none");
  EXPECT_FALSE(mail.Send(m));
}

// A mail client that keeps xdg-email waiting: the hand-over counts as taken, and once it ends it leaves no
// zombie behind.
TEST(FileServices, MailClientThatKeepsWaitingIsLeftRunningAndReaped) {
  testsupport::TTempDir dir;
  const std::string pidFile = dir / "pid";
  WriteFile(dir / "xdg-email", "#!/bin/sh\necho $$ > '" + pidFile + "'\nexec sleep 60\n");
  chmod((dir / "xdg-email").c_str(), 0755);
  TEnv path("PATH", dir.path.string() + ":/usr/bin:/bin");
  TMailXdg mail;
  ASSERT_TRUE(mail.Send(TMailMessage{"", "s", "", {}}));
  const pid_t pid = pid_t(std::stol(ReadFile(pidFile)));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  // Gone from the process table, not a zombie in it.
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = !std::filesystem::exists("/proc/" + std::to_string(pid));
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone);
}
