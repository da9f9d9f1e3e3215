// Stands in for the program a restart starts (WxRestarterTest.cpp): writes
// every argument it was given after the first, each followed by '|', in
// UTF-8, to the file the first one names. The file appears whole (written
// under another name first), so the test reads it once it is there.
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

#ifdef _WIN32
std::string Utf8(const wchar_t* wide)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string text(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], n, nullptr, nullptr);
    text.resize(static_cast<size_t>(n - 1));
    return text;
}
#endif

// The arguments as the system passed them, in UTF-8 (on Windows the wide
// command line, so that no argument is read in the ANSI code page).
std::vector<std::string> Arguments(int argc, char** argv)
{
    std::vector<std::string> arguments;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide && i < count; ++i)
        arguments.push_back(Utf8(wide[i]));
    LocalFree(wide);
#else
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i]);
#endif
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments = Arguments(argc, argv);
    if (arguments.size() < 2) return 2;
    std::string text;
    for (size_t i = 2; i < arguments.size(); ++i)
        text += arguments[i] + "|";
    const std::string file = arguments[1];
    const std::string partial = file + ".partial";
#ifdef _WIN32
    const int n = MultiByteToWideChar(CP_UTF8, 0, partial.c_str(), -1, nullptr, 0);
    std::wstring widePartial(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, partial.c_str(), -1, &widePartial[0], n);
    const int m = MultiByteToWideChar(CP_UTF8, 0, file.c_str(), -1, nullptr, 0);
    std::wstring wideFile(static_cast<size_t>(m), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, file.c_str(), -1, &wideFile[0], m);
    std::FILE* out = _wfopen(widePartial.c_str(), L"wb");
#else
    std::FILE* out = std::fopen(partial.c_str(), "wb");
#endif
    if (!out) return 3;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) return 4;
#ifdef _WIN32
    return MoveFileExW(widePartial.c_str(), wideFile.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 5;
#else
    return std::rename(partial.c_str(), file.c_str()) == 0 ? 0 : 5;
#endif
}
