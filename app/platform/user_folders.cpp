/*
 * Resolves a folder in steps: an environment variable or the user-dirs.dirs text gives a name,
 * relative or missing names give way to a fallback, and trailing slashes are cut. Home is worked
 * out afresh on each request and feeds the other defaults. Callers reach this through
 * CurrentUserFolders, which SetUserFolders can point at another source.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tw::platform {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

std::string Home() {
  std::string home = Env("HOME");
  if (home.empty() || home[0] != '/') {
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
      home = pw->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

// The fallback comes back as given; a value of "/tmp/" becomes "/tmp", while "/" keeps its one
// slash.
std::string Absolute(std::string v, const std::string& fallback) {
  if (v.empty() || v[0] != '/') return fallback;
  while (v.size() > 1 && v.back() == '/') v.pop_back();
  return v;
}

std::string XdgUserDir(const char* key, const std::string& home) {
  const std::string config = Absolute(Env("XDG_CONFIG_HOME"), home + "/.config");
  std::ifstream in(config + "/user-dirs.dirs");
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return ParseUserDirs(text.str(), key, home);
}

}  // namespace

// With home "/home/u", the line KEY="$HOME/Desk/" gives "/home/u/Desk". When several lines give a
// valid value, the last wins.
std::string ParseUserDirs(const std::string& text, const std::string& key, const std::string& home) {
  std::istringstream lines(text);
  std::string line;
  std::string found;
  while (std::getline(lines, line)) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] == '#') continue;
    // The '=' must follow the key at once, so a longer name that begins with the key does not
    // match.
    if (line.compare(i, key.size(), key) != 0 || line.size() <= i + key.size() ||
        line[i + key.size()] != '=')
      continue;
    std::string v = line.substr(i + key.size() + 1);
    while (!v.empty() && (v.back() == '\r' || v.back() == ' ' || v.back() == '\t')) v.pop_back();
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // Only a whole $HOME is replaced: "$HOMEX/a" stays as it is and is then dropped as relative.
    if (v.rfind("$HOME", 0) == 0 && (v.size() == 5 || v[5] == '/')) v = home + v.substr(5);
    if (v.empty() || v[0] != '/') continue;
    while (v.size() > 1 && v.back() == '/') v.pop_back();
    found = v;
  }
  return found;
}

std::string UserFolders::Folder(UserFolder which) {
  const std::string home = Home();
  switch (which) {
    case UserFolder::Desktop: {
      // An empty answer, from no file or no usable line, falls back to home.
      const std::string d = XdgUserDir("XDG_DESKTOP_DIR", home);
      return d.empty() ? home : d;
    }
    case UserFolder::Documents: {
      const std::string d = XdgUserDir("XDG_DOCUMENTS_DIR", home);
      return d.empty() ? home : d;
    }
    case UserFolder::Programs:
    case UserFolder::StartMenu:
      return Absolute(Env("XDG_DATA_HOME"), home + "/.local/share") + "/applications";
    case UserFolder::SendTo:
    case UserFolder::Home:
      return home;
    case UserFolder::Temp:
      return Absolute(Env("TMPDIR"), "/tmp");
    case UserFolder::System:
      return "/usr/lib";
    case UserFolder::Windows:
      return "/usr";
  }
  return {};
}

namespace {
UserFolders g_default;
UserFolders* g_current = &g_default;
}  // namespace

UserFolders& CurrentUserFolders() { return *g_current; }

void SetUserFolders(UserFolders* folders) { g_current = folders != nullptr ? folders : &g_default; }

}  // namespace tw::platform
