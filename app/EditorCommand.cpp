// EditorCommand: a path first, since paths with spaces are common; a command line only when it is none.
#include "app/EditorCommand.h"

namespace app {

namespace {

bool IsFileCode(const std::string& word) { return word == "%f" || word == "%F" || word == "%u" || word == "%U"; }

// Words as a shell splits them: blanks between, '...' taken as it stands, "..." and a backslash escaping the
// next character. A quote left open runs to the end.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (quote == '\'') {
      if (ch == '\'') quote = 0;
      else word += ch;
    } else if (quote == '"') {
      if (ch == '"') quote = 0;
      else if (ch == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) word += line[++i];
      else word += ch;
    } else if (ch == ' ' || ch == '\t') {
      if (inWord) words.push_back(word), word.clear(), inWord = false;
    } else {
      inWord = true;
      if (ch == '\'' || ch == '"') quote = ch;
      else if (ch == '\\' && i + 1 < line.size()) word += line[++i];
      else word += ch;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace

TEditorCommand EditorCommand(const std::string& field, const std::string& file,
                             const std::function<bool(const std::string&)>& isFile) {
  TEditorCommand c;
  if (field.empty()) return c;
  if (isFile(field)) {
    c.program = field;
    if (!file.empty()) c.args.push_back(file);
    return c;
  }
  const std::vector<std::string> words = Words(field);
  if (words.empty()) return c;
  c.program = words.front();
  bool placed = false;
  for (size_t i = 1; i < words.size(); ++i) {
    if (IsFileCode(words[i])) {
      placed = true;
      if (!file.empty()) c.args.push_back(file);
    } else {
      c.args.push_back(words[i]);
    }
  }
  if (!placed && !file.empty()) c.args.push_back(file);
  return c;
}

}  // namespace app
