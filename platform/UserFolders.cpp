#include "UserFolders.h"

#include <cstdlib>
#include <sstream>

#ifdef _WIN32
#include <windows.h>

#include <shlobj.h>

#include "TextCodec.h"
#endif

namespace tarvel {

namespace {

#ifdef _WIN32
// A folder the shell knows by its id; empty when it has none.
std::string KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        folder = WideToUtf8(path);
    CoTaskMemFree(path);
    return folder;
}
#endif

} // namespace

std::string EnvironmentText(const std::string& name)
{
#ifdef _WIN32
    const wchar_t* value = _wgetenv(Utf8ToWide(name).c_str());
    return value ? WideToUtf8(value) : std::string();
#else
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
#endif
}

std::string HomeFolder()
{
#ifdef _WIN32
    std::string home = EnvironmentText("USERPROFILE");
    return home.empty() ? KnownFolder(FOLDERID_Profile) : home;
#else
    return EnvironmentText("HOME");
#endif
}

std::vector<std::string> SystemFontFolders()
{
    std::vector<std::string> folders;
#ifdef _WIN32
    const std::string local = KnownFolder(FOLDERID_LocalAppData);
    if (!local.empty())
        folders.push_back(local + "\\Microsoft\\Windows\\Fonts");
    const std::string system = KnownFolder(FOLDERID_Fonts);
    if (!system.empty())
        folders.push_back(system);
#else
    const std::string home = HomeFolder();
    std::string dataHome = EnvironmentText("XDG_DATA_HOME");
    if (dataHome.empty() && !home.empty())
        dataHome = home + "/.local/share";
    if (!dataHome.empty())
        folders.push_back(dataHome + "/fonts");
    if (!home.empty())
        folders.push_back(home + "/.fonts");
    std::string dataDirs = EnvironmentText("XDG_DATA_DIRS");
    if (dataDirs.empty())
        dataDirs = "/usr/local/share:/usr/share";
    std::istringstream dirs(dataDirs);
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty())
            folders.push_back(dir + "/fonts");
#endif
    return folders;
}

} // namespace tarvel
