// External-editor fields: a program's path (spaces and all) or a command line with the picture put in place.
#include <gtest/gtest.h>

#include "app/EditorCommand.h"

namespace {

TEST(EditorCommand, APathOrACommandLineWithThePictureInPlace) {
  const std::string pic = "/home/ann/My Pictures/sea & sky.jpg";
  // Only these two strings count as existing files, so "/opt/ed & co", spaces and ampersand
  // included, is taken whole as the program, while "flatpak run org.gimp.GIMP" is split into
  // words.
  const auto isFile = [](const std::string& p) { return p == "/opt/ed & co" || p == "/usr/bin/gimp"; };
  const struct {
    const char* field;
    std::string file;
    std::string program;
    std::vector<std::string> args;
  } cases[] = {
      {"/opt/ed & co", pic, "/opt/ed & co", {pic}},
      {"/usr/bin/gimp", pic, "/usr/bin/gimp", {pic}},
      {"/usr/bin/gimp", "", "/usr/bin/gimp", {}},
      {"flatpak run org.gimp.GIMP", pic, "flatpak", {"run", "org.gimp.GIMP", pic}},
      {"gimp --new-instance %f --batch-interpreter x", pic, "gimp", {"--new-instance", pic, "--batch-interpreter", "x"}},
      {"krita %U", pic, "krita", {pic}},
      {"'/opt/my editor/run' --open", pic, "/opt/my editor/run", {"--open", pic}},
      {"\"/opt/my editor/run\" %f", "", "/opt/my editor/run", {}},
      {"run\\ me \"a \\\"b\\\"\" %f", pic, "run me", {"a \"b\"", pic}},
      {"   ", pic, "", {}},
      {"", pic, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const app::TEditorCommand got = app::EditorCommand(c.field, c.file, isFile);
    EXPECT_EQ(got.program, c.program);
    EXPECT_EQ(got.args, c.args);
  }
}

}  // namespace
