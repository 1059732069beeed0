// The user's special folders, from the XDG user folders file
// ($XDG_CONFIG_HOME/user-dirs.dirs) with the home folder as the fallback.
#pragma once

#include <string>

namespace tw::platform {

// Home is the user's home folder itself.
enum class UserFolder { Desktop, Documents, Programs, StartMenu, SendTo, Temp, System, Windows, Home };

class UserFolders {
 public:
  virtual ~UserFolders() = default;
  // Absolute file-system name without a trailing '/'; empty when unknown.
  virtual std::string Folder(UserFolder which);
};

UserFolders& CurrentUserFolders();
// Installs a source (not owned); nullptr restores the default.
void SetUserFolders(UserFolders* folders);

// The value of KEY in the text of a user-dirs.dirs file ("$HOME/" expanded
// with home; relative values ignored); empty when missing.
std::string ParseUserDirs(const std::string& text, const std::string& key, const std::string& home);

}  // namespace tw::platform
