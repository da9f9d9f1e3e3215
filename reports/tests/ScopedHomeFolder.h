// Points the user's own folder (tarvel::HomeFolder: %USERPROFILE% on Windows,
// $HOME elsewhere) at a folder of the test's for as long as it lives. The
// folder's name may be in any script: on Windows the variable is set through
// the wide environment.
#pragma once

#include "TextCodec.h"
#include "UserFolders.h"

#include <cstdlib>
#include <string>

class ScopedHomeFolder {
public:
    explicit ScopedHomeFolder(const std::string& folder) : previous_(tarvel::EnvironmentText(kVariable))
    {
        hadPrevious_ = !previous_.empty();
        Set(folder);
    }
    ~ScopedHomeFolder() { Set(hadPrevious_ ? previous_ : std::string()); }
    ScopedHomeFolder(const ScopedHomeFolder&) = delete;
    ScopedHomeFolder& operator=(const ScopedHomeFolder&) = delete;

private:
#ifdef _WIN32
    static constexpr const char* kVariable = "USERPROFILE";
    static void Set(const std::string& value)
    {
        _wputenv_s(tarvel::Utf8ToWide(kVariable).c_str(), tarvel::Utf8ToWide(value).c_str());
    }
#else
    static constexpr const char* kVariable = "HOME";
    static void Set(const std::string& value)
    {
        if (value.empty())
            ::unsetenv(kVariable);
        else
            ::setenv(kVariable, value.c_str(), 1);
    }
#endif

    std::string previous_;
    bool hadPrevious_ = false;
};
