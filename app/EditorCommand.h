// What an external-editor field starts: a program's path, or a command line with its own arguments.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace app {

struct TEditorCommand {
  std::string program;  // empty: nothing to start
  std::vector<std::string> args;
};

// A field naming an existing file is that program, spaces and all. Otherwise it is a command line split as a
// shell splits words ("flatpak run org.gimp.GIMP", "gimp --new-instance '%f'"): a "%f" word (or "%F", "%u",
// "%U", as desktop entries write it) becomes the picture's path, and without one the path is the last word.
TEditorCommand EditorCommand(const std::string& field, const std::string& file,
                             const std::function<bool(const std::string&)>& isFile);

}  // namespace app
