// What Windows reads from the built program and libraries before they run:
// version information from the project's version, tarvel.exe's manifest,
// its icon and wx's own resources, and its subsystem. Read back from the
// files in the program folder as Explorer and the loader read them.
#include "TestPlatform.h"

#include <gtest/gtest.h>

#ifndef UNICODE
#define UNICODE // the RT_ names in their wide form
#endif
#include <windows.h>

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    path.resize(n);
    return fs::path(path).parent_path();
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The version resource of a file, as the Properties dialog reads it.
struct VersionInfo {
    bool found = false;
    VS_FIXEDFILEINFO fixed{};
    std::map<std::string, std::string> strings; // of the U.S. English, Unicode block
    std::vector<std::pair<WORD, WORD>> translations;
};

VersionInfo ReadVersionInfo(const fs::path& file)
{
    VersionInfo info;
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0)
        return info;
    std::vector<unsigned char> data(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data()))
        return info;
    info.found = true;
    void* value = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(data.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO))
        info.fixed = *static_cast<VS_FIXEDFILEINFO*>(value);
    if (::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length)) {
        const auto* pairs = static_cast<const WORD*>(value);
        for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2)
            info.translations.emplace_back(pairs[i], pairs[i + 1]);
    }
    for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
                                L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (::VerQueryValueW(data.data(), key.c_str(), &value, &length) && length > 0)
            info.strings[tarvel_test::Narrow(name)] = tarvel_test::Narrow(std::wstring(static_cast<const wchar_t*>(value), length - 1));
    }
    return info;
}

// A module loaded for its resources only (nothing of it runs).
class ResourceFile {
public:
    explicit ResourceFile(const fs::path& path)
        : module_(::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    ~ResourceFile()
    {
        if (module_)
            ::FreeLibrary(module_);
    }
    ResourceFile(const ResourceFile&) = delete;
    ResourceFile& operator=(const ResourceFile&) = delete;

    bool IsOpen() const { return module_ != nullptr; }

    // The bytes of a resource; empty when it is not there.
    std::string Bytes(LPCWSTR name, LPCWSTR type) const
    {
        HRSRC found = ::FindResourceW(module_, name, type);
        if (!found)
            return {};
        HGLOBAL loaded = ::LoadResource(module_, found);
        const void* data = loaded ? ::LockResource(loaded) : nullptr;
        return data ? std::string(static_cast<const char*>(data), ::SizeofResource(module_, found)) : std::string();
    }

    // The names of a resource type in the order the file lists them (named
    // ones first, as Explorer meets them).
    std::vector<std::string> Names(LPCWSTR type) const
    {
        std::vector<std::string> names;
        ::EnumResourceNamesW(
            module_, type,
            [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
                auto* out = reinterpret_cast<std::vector<std::string>*>(param);
                out->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name))
                                                    : tarvel_test::Narrow(name));
                return TRUE;
            },
            reinterpret_cast<LONG_PTR>(&names));
        return names;
    }

private:
    HMODULE module_;
};

uint32_t Le32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)));
    return v;
}
uint16_t Le16(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                 (static_cast<unsigned char>(bytes.at(at + 1)) << 8));
}

struct Deliverable {
    const char* file;
    const char* product;
    DWORD type;
};

const Deliverable kDeliverables[] = {
    {"tarvel.exe", "Tarvel", VFT_APP},
    {"dravix.dll", "Dravix", VFT_DLL},
    {"ch375.dll", "Tarvel", VFT_DLL},
    {"tarvel_xlstandin.dll", "Tarvel", VFT_DLL},
    {"tarvel_standin_log.dll", "Tarvel", VFT_DLL},
};

} // namespace

// Every file that ships names its version, maker and purpose, the version
// being the project's (CMake's project(... VERSION)).
TEST(WindowsResources, EveryShippedBinaryCarriesTheProjectsVersion)
{
    const DWORD ms = (TARVEL_VERSION_MAJOR << 16) | TARVEL_VERSION_MINOR;
    const DWORD ls = (TARVEL_VERSION_PATCH << 16) | TARVEL_VERSION_TWEAK;
    for (const Deliverable& d : kDeliverables) {
        SCOPED_TRACE(d.file);
        const VersionInfo info = ReadVersionInfo(ProgramFolder() / d.file);
        ASSERT_TRUE(info.found) << "no version information";
        EXPECT_EQ(info.fixed.dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(info.fixed.dwFileVersionMS, ms);
        EXPECT_EQ(info.fixed.dwFileVersionLS, ls);
        EXPECT_EQ(info.fixed.dwProductVersionMS, ms);
        EXPECT_EQ(info.fixed.dwProductVersionLS, ls);
        EXPECT_EQ(info.fixed.dwFileType, d.type);
        EXPECT_EQ(info.fixed.dwFileFlags & VS_FF_DEBUG, 0u);
        ASSERT_EQ(info.translations.size(), 1u);
        EXPECT_EQ(info.translations[0], (std::pair<WORD, WORD>{0x0409, 1200}));
        const std::map<std::string, std::string>& s = info.strings;
        EXPECT_EQ(s.count("FileDescription"), 1u);
        EXPECT_EQ(s.at("ProductVersion"), TARVEL_VERSION);
        EXPECT_EQ(s.at("FileVersion"), std::to_string(TARVEL_VERSION_MAJOR) + "." +
                                           std::to_string(TARVEL_VERSION_MINOR) + "." +
                                           std::to_string(TARVEL_VERSION_PATCH) + "." +
                                           std::to_string(TARVEL_VERSION_TWEAK));
        EXPECT_EQ(s.at("CompanyName"), TARVEL_COMPANY);
        EXPECT_EQ(s.at("ProductName"), d.product);
        EXPECT_EQ(s.at("OriginalFilename"), d.file);
        EXPECT_EQ(s.at("InternalName") + (d.type == VFT_APP ? ".exe" : ".dll"), d.file);
    }
}

// The manifest asks for the themed common controls, per-monitor DPI
// awareness (PerMonitorV2, else PerMonitor), no elevation, and names Windows
// 10 and 11.
TEST(WindowsResources, TheProgramsManifestSaysHowWindowsRunsIt)
{
    ResourceFile exe(ProgramFolder() / "tarvel.exe");
    ASSERT_TRUE(exe.IsOpen());
    // Only the manifest the loader reads (id 1): wx's own gives way.
    EXPECT_EQ(exe.Names(RT_MANIFEST), std::vector<std::string>{"#1"});
    const std::string text = exe.Bytes(MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_FALSE(text.empty());
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    TiXmlElement* assembly = doc.RootElement();
    ASSERT_TRUE(assembly);
    EXPECT_STREQ(assembly->Value(), "assembly");

    const TiXmlElement* identity = assembly->FirstChildElement("assemblyIdentity");
    ASSERT_TRUE(identity);
    EXPECT_STREQ(identity->Attribute("processorArchitecture"), "amd64");
    EXPECT_EQ(std::string(identity->Attribute("version")),
              std::to_string(TARVEL_VERSION_MAJOR) + "." + std::to_string(TARVEL_VERSION_MINOR) + "." +
                  std::to_string(TARVEL_VERSION_PATCH) + "." + std::to_string(TARVEL_VERSION_TWEAK));

    const TiXmlElement* controls = TiXmlHandle(assembly)
                                       .FirstChildElement("dependency")
                                       .FirstChildElement("dependentAssembly")
                                       .FirstChildElement("assemblyIdentity")
                                       .ToElement();
    ASSERT_TRUE(controls);
    EXPECT_STREQ(controls->Attribute("name"), "Microsoft.Windows.Common-Controls");
    EXPECT_STREQ(controls->Attribute("version"), "6.0.0.0");
    EXPECT_STREQ(controls->Attribute("publicKeyToken"), "6595b64144ccf1df");

    const TiXmlElement* level = TiXmlHandle(assembly)
                                    .FirstChildElement("trustInfo")
                                    .FirstChildElement("security")
                                    .FirstChildElement("requestedPrivileges")
                                    .FirstChildElement("requestedExecutionLevel")
                                    .ToElement();
    ASSERT_TRUE(level);
    EXPECT_STREQ(level->Attribute("level"), "asInvoker");

    std::vector<std::string> systems;
    for (const TiXmlElement* os = TiXmlHandle(assembly)
                                      .FirstChildElement("compatibility")
                                      .FirstChildElement("application")
                                      .FirstChildElement("supportedOS")
                                      .ToElement();
         os; os = os->NextSiblingElement("supportedOS"))
        systems.push_back(os->Attribute("Id"));
    // The one identifier Windows 10 and Windows 11 share.
    EXPECT_EQ(systems, std::vector<std::string>{"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"});

    TiXmlHandle settings = TiXmlHandle(assembly).FirstChildElement("application").FirstChildElement("windowsSettings");
    const TiXmlElement* awareness = settings.FirstChildElement("dpiAwareness").ToElement();
    const TiXmlElement* aware = settings.FirstChildElement("dpiAware").ToElement();
    ASSERT_TRUE(awareness && awareness->GetText());
    ASSERT_TRUE(aware && aware->GetText());
    EXPECT_STREQ(awareness->GetText(), "PerMonitorV2, PerMonitor");
    EXPECT_STREQ(awareness->Attribute("xmlns"), "http://schemas.microsoft.com/SMI/2016/WindowsSettings");
    EXPECT_STREQ(aware->GetText(), "true/pm");
    EXPECT_STREQ(aware->Attribute("xmlns"), "http://schemas.microsoft.com/SMI/2005/WindowsSettings");
}

// Explorer shows the first icon of the file: ours, with every picture of
// app/resources/tarvel.ico as it stands. wx's own cursors and bitmaps are
// there for wx to load.
TEST(WindowsResources, TheProgramCarriesItsIconAndWxsResources)
{
    ResourceFile exe(ProgramFolder() / "tarvel.exe");
    ASSERT_TRUE(exe.IsOpen());
    const std::vector<std::string> icons = exe.Names(RT_GROUP_ICON);
    ASSERT_FALSE(icons.empty());
    EXPECT_EQ(icons.front(), "TARVEL");

    // The .ico file: a directory of 16-byte entries, then the pictures. The
    // group resource holds the same entries with a 2-byte picture id in
    // place of the 4-byte file offset.
    const std::string ico = ReadBytes(TARVEL_ICON_FILE);
    ASSERT_GE(ico.size(), 6u);
    const std::string group = exe.Bytes(L"TARVEL", RT_GROUP_ICON);
    ASSERT_GE(group.size(), 6u);
    const uint16_t count = Le16(ico, 4);
    ASSERT_EQ(Le16(group, 4), count);
    std::vector<int> sizes;
    for (uint16_t i = 0; i < count; ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        const size_t fileEntry = 6 + 16u * i;
        const size_t groupEntry = 6 + 14u * i;
        EXPECT_EQ(ico.substr(fileEntry, 12), group.substr(groupEntry, 12)); // size, colours, planes, bits, length
        const uint16_t id = Le16(group, groupEntry + 12);
        const std::string picture = exe.Bytes(MAKEINTRESOURCEW(id), RT_ICON);
        EXPECT_EQ(picture, ico.substr(Le32(ico, fileEntry + 12), Le32(ico, fileEntry + 8)));
        const int width = static_cast<unsigned char>(ico[fileEntry]);
        sizes.push_back(width == 0 ? 256 : width);
    }
    for (int wanted : {16, 24, 32, 48, 256})
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), wanted), sizes.end()) << wanted << " px missing";

    EXPECT_FALSE(exe.Bytes(L"WXCURSOR_HAND", RT_GROUP_CURSOR).empty());
    EXPECT_FALSE(exe.Bytes(L"WXBITMAP_STD_COLOURS", RT_BITMAP).empty());
    EXPECT_FALSE(exe.Bytes(L"CSQUERY", RT_BITMAP).empty());
}

// tarvel.exe is a windowed program: started from Explorer or the Start menu
// it opens no console window beside its own.
TEST(WindowsResources, TheProgramIsAWindowedProgram)
{
    const std::string exe = ReadBytes(ProgramFolder() / "tarvel.exe");
    ASSERT_GE(exe.size(), 0x40u);
    const uint32_t pe = Le32(exe, 0x3C);
    ASSERT_EQ(exe.substr(pe, 4), std::string("PE\0\0", 4));
    const size_t optional = pe + 24;
    EXPECT_EQ(Le16(exe, optional), 0x20B) << "not a 64-bit image";
    EXPECT_EQ(Le16(exe, optional + 68), IMAGE_SUBSYSTEM_WINDOWS_GUI);
}
