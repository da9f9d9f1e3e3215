// Folders the system names for the user and for its fonts, and paths named by
// the environment, all as UTF-8 (on Windows read through the wide API, so a
// user or folder name in any script comes through).
#pragma once

#include <string>
#include <vector>

namespace tarvel {

// The user's own folder: the profile folder on Windows (%USERPROFILE%), $HOME
// elsewhere. Empty when the system does not say.
std::string HomeFolder();

// The folders the system keeps fonts in, the user's own first: on Windows the
// user's fonts (%LOCALAPPDATA%\Microsoft\Windows\Fonts) and the system's
// (%WINDIR%\Fonts); elsewhere the XDG data folders' "fonts" (~/.local/share/fonts,
// /usr/local/share/fonts, /usr/share/fonts) and ~/.fonts. A font package may put
// its files in a sub-folder ("truetype/dejavu").
std::vector<std::string> SystemFontFolders();

// The value of the environment variable `name` (UTF-8); empty when it is not set.
std::string EnvironmentText(const std::string& name);

} // namespace tarvel
