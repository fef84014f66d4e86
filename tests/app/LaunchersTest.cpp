// The program's launchers: where each shortcut button writes, and that desktop tools accept what it wrote.
#include <sys/stat.h>

#include <QPushButton>
#include <cstdlib>
#include <fstream>

#include "AppTestUtil.h"
#include "windows/Launchers.h"
#include "windows/SP.h"

using app::TLauncherPlace;

namespace {

// Runs the name through the shell's command -v, which exits with 0 only when the name resolves to
// a command; its output is thrown away.
bool HasTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// True only when stat succeeds and the owner's execute bit is set, so a missing file counts as not
// executable.
bool Executable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
}

// Sets environment variables for one test and puts the old values back.
class TEnv {
 public:
  // Keeps the value from before this call, or nullopt when the variable was unset, so the
  // destructor can tell putting back from removing.
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    ::setenv(name, value.c_str(), 1);
  }
  // Walks the saved values backwards, so a name set twice ends with the value it had before the
  // first Set.
  ~TEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first, it->second->c_str(), 1);
      else ::unsetenv(it->first);
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace

// The desktop folder gets an unusual name, so a launcher found there shows that the given folders
// are used rather than a fixed name.
TEST_F(TMainFrmTest, EachLauncherLandsWhereTheDesktopLooksAndIsValid) {
  app::TLauncherFolders folders;
  folders.desktop = dir / "home/Schreibtisch";
  folders.dataHome = dir / "home/.local/share";
  folders.configHome = dir / "home/.config";
  // A program path with the characters the Exec key reserves.
  const std::string program = dir / "bin dir/it's 100% \"vantrel\"";
  struct TCase {
    TLauncherPlace place;
    std::vector<std::string> files;
    bool executable;
  };
  // The two menu places share one applications entry, and only the send-to place writes two files;
  // only the desktop and send-to files must carry the execute bit.
  const TCase cases[] = {
      {TLauncherPlace::Desktop, {dir / "home/Schreibtisch/Vantrel.desktop"}, true},
      {TLauncherPlace::MenuPrograms, {dir / "home/.local/share/applications/Vantrel.desktop"}, false},
      {TLauncherPlace::StartMenu, {dir / "home/.local/share/applications/Vantrel.desktop"}, false},
      {TLauncherPlace::Startup, {dir / "home/.config/autostart/Vantrel.desktop"}, false},
      {TLauncherPlace::SendTo,
       {dir / "home/.local/share/nautilus/scripts/Open in Vantrel",
        dir / "home/.local/share/kio/servicemenus/vantrel-open.desktop"},
       true},
  };
  // Checked once; when the tool is missing, the other checks still run and the test is marked
  // skipped only after the loop.
  const bool validate = HasTool("desktop-file-validate");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.files[0]);
    EXPECT_EQ(app::LauncherFiles(c.place, folders), c.files);
    // Written twice: an existing launcher is replaced.
    ASSERT_TRUE(app::CreateLauncher(c.place, "/old/path", folders));
    ASSERT_TRUE(app::CreateLauncher(c.place, program, folders));
    for (const std::string& f : c.files) {
      const std::string text = testsupport::ReadFile(f);
      EXPECT_EQ(text.find("/old/path"), std::string::npos);
      EXPECT_EQ(Executable(f), c.executable) << f;
      // Only application entries carry the Exec key checked here; any other file is checked for
      // its mode alone.
      if (f.ends_with(".desktop") && text.find("Type=Application") != std::string::npos) {
        // By the desktop entry rules, % is doubled and each quote inside the quoted argument gets
        // a backslash, which the string escaping doubles again, so the file holds it's 100%%
        // \\"vantrel\\" within the outer quotes.
        EXPECT_NE(text.find("Exec=\"" + (dir / "bin dir/it's 100%% \\\\\"vantrel\\\\\"") + "\""), std::string::npos)
            << text;
        if (validate) {
          EXPECT_EQ(std::system(("desktop-file-validate '" + f + "'").c_str()), 0) << text;
        }
      }
    }
  }
  if (!validate) GTEST_SKIP() << "desktop-file-validate is not installed; the entries were not validated";
}

TEST_F(TMainFrmTest, SendToScriptPassesTheFileToTheProgram) {
  app::TLauncherFolders folders{dir / "d", dir / "data", dir / "config"};
  // The "program" records its arguments.
  const std::string program = dir / "it's prog";
  {
    std::ofstream p(program);
    // The fake program prints each argument on its own line into the args file, which shows how
    // many arguments arrived and how they were split.
    p << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir / "args") << "'\n";
  }
  ::chmod(program.c_str(), 0755);
  ASSERT_TRUE(app::CreateLauncher(TLauncherPlace::SendTo, program, folders));
  const std::string script = app::LauncherFiles(TLauncherPlace::SendTo, folders)[0];
  // The script is given two files, but the args file must hold only the first, kept whole despite
  // its space: just one argument reaches the program.
  ASSERT_EQ(std::system(("'" + script + "' '" + (dir / "a b.png") + "' other.png").c_str()), 0);
  EXPECT_EQ(testsupport::ReadFile(dir / "args"), dir / "a b.png" + "\n");
}

TEST_F(TMainFrmTest, LauncherFoldersFollowTheSessionAndTheButtonsWriteThere) {
  TEnv env;
  env.Set("HOME", dir / "home");
  env.Set("XDG_DATA_HOME", dir / "data");
  env.Set("XDG_CONFIG_HOME", dir / "config");
  ::unsetenv("XDG_DESKTOP_DIR");
  std::filesystem::create_directories(dir / "config");
  {
    std::ofstream dirs(dir / "config/user-dirs.dirs");
    // The desktop line uses $HOME, which FromEnvironment must expand to the HOME set above, giving
    // dir/home/Bureau.
    dirs << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n";
  }
  app::TLauncherFolders f = app::TLauncherFolders::FromEnvironment();
  EXPECT_EQ(f.desktop, dir / "home/Bureau");
  EXPECT_EQ(f.dataHome, dir / "data");
  std::filesystem::remove(dir / "config/user-dirs.dirs");
  // Without the user-dirs file, the desktop falls back to Desktop under HOME.
  EXPECT_EQ(app::TLauncherFolders::FromEnvironment().desktop, dir / "home/Desktop");

  Start();
  ctx->SetFrm().MenuPrograms->click();
  ctx->SetFrm().Startup->click();
  EXPECT_TRUE(std::filesystem::exists(dir / "data/applications/Vantrel.desktop"));
  EXPECT_TRUE(std::filesystem::exists(dir / "config/autostart/Vantrel.desktop"));
  EXPECT_EQ(ctx->SetFrm().MenuPrograms->text(), "Start Menu");
  EXPECT_EQ(ctx->SetFrm().StartMenu->text(), "Menu Programs");
}

// An installed program is in the menu already: the menu buttons say so and write no second entry. A launcher
// that cannot be written says where.
TEST_F(TMainFrmTest, MenuButtonsLeaveAnInstalledEntryAloneAndFailuresAreSaid) {
  TEnv env;
  env.Set("HOME", dir / "home");
  env.Set("XDG_DATA_HOME", dir / "data");
  env.Set("XDG_CONFIG_HOME", dir / "config");
  // The first data folder does not exist, so the lookup has to go on to the second one, where the
  // lowercase entry is written.
  env.Set("XDG_DATA_DIRS", dir / "none" + ":" + dir / "system");
  std::filesystem::create_directories(dir / "system/applications");
  testsupport::WriteFile(dir / "system/applications/vantrel.desktop", "[Desktop Entry]\nType=Application\nName=Vantrel\n");
  EXPECT_EQ(app::InstalledMenuEntry(app::TLauncherFolders::FromEnvironment()),
            dir / "system/applications/vantrel.desktop");
  Start();
  // Each menu button finds the installed entry, writes nothing to the user's applications folder
  // and shows exactly one box.
  for (QPushButton* b : {ctx->SetFrm().MenuPrograms, ctx->SetFrm().StartMenu}) {
    ui.Boxes.clear();
    b->click();
    EXPECT_FALSE(std::filesystem::exists(dir / "data/applications/Vantrel.desktop"));
    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_NE(ui.Boxes[0].text.find("already in the applications menu"), std::string::npos) << ui.Boxes[0].text;
  }
  // The autostart folder's place is taken by a file: the launcher cannot be written there.
  std::filesystem::remove_all(dir / "config");
  // A plain file where the config folder should be makes creating the autostart folder fail, and
  // the single box must name the launcher's path.
  testsupport::WriteFile(dir / "config", "not a folder");
  ui.Boxes.clear();
  ctx->SetFrm().Startup->click();
  ASSERT_EQ(ui.Boxes.size(), 1u);
  EXPECT_NE(ui.Boxes[0].text.find("autostart/Vantrel.desktop"), std::string::npos) << ui.Boxes[0].text;
}

TEST_F(TMainFrmTest, ProgramPathWithALineBreakWritesNoLauncher) {
  app::TLauncherFolders folders{dir / "d", dir / "data", dir / "config"};
  // A line break would start a new key line such as a second Exec, so CreateLauncher refuses the
  // path and leaves no file behind.
  EXPECT_FALSE(app::CreateLauncher(TLauncherPlace::Startup, "/bin/a\nExec=evil", folders));
  EXPECT_FALSE(std::filesystem::exists(dir / "config/autostart/Vantrel.desktop"));
}
