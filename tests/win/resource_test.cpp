// Reads the resources of the built programs, NOTEFLIP.EXE and notemap.exe,
// which the test finds in the current folder: the icon groups, the banner
// bitmap, the manifests and the version blocks.
#include "noteflip_version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <windows.h>

namespace {

// A resource's bytes, or null.
struct Bytes {
    // Points into the mapped module itself, so it is readable only until FreeLibrary; nobody frees
    // it separately. Null always comes with size 0.
    const unsigned char *data;
    DWORD size;
};

// The icon group's directory entry as stored in the resource (GRPICONDIRENTRY).
#pragma pack(push, 2)
struct GroupIconEntry {
    // Packed to 2 bytes, an entry is 14 bytes long, as stored; natural alignment would pad it to
    // 16 and every entry after the first would be read from the wrong place.
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
struct GroupIconHeader {
    // Six bytes, with the entries following at once: entry i starts at 6 + 14 * i.
    WORD reserved, type, count;
};
#pragma pack(pop)

struct Program {
    const char *file;
    const char *internalName;
    const char *descriptionEnglish;
    const char *commentJapanese; // UTF-8: a part of the Japanese table's comment
};

const Program kPrograms[] = {
    {"NOTEFLIP.EXE", "NOTEFLIP", "NOTEFLIP", u8"ドロップすると、音符が上下反転します"},
    {"notemap.exe", "notemap", "NOTEFLIP note-map maker",
     u8"引数なしで起動するとヘルプを表示します"},
};

// GoogleTest finds this by argument-dependent lookup and shows the file name as the parameter's
// value, instead of a dump of the struct's bytes.
void PrintTo(const Program &p, std::ostream *out) {
    *out << p.file;
}

class ProgramResources : public ::testing::TestWithParam<Program> {
  protected:
    HMODULE module = nullptr;

    void SetUp() override {
        // Mapped as data, the program is neither run nor are its imports resolved, so it need not
        // match the test's own architecture. A failure here skips the test's body.
        module = LoadLibraryExA(GetParam().file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << "cannot open " << GetParam().file;
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed, and then the handle is still null.
        if (module) FreeLibrary(module);
    }

    // Takes the type first, while FindResourceA wants the name first. Integer identifiers must
    // come wrapped in MAKEINTRESOURCEA. A missing resource gives null data, which callers assert
    // on before reading.
    Bytes find(LPCSTR type, LPCSTR name) const {
        HRSRC info = FindResourceA(module, name, type);
        if (!info) return {nullptr, 0};
        HGLOBAL loaded = LoadResource(module, info);
        return {static_cast<const unsigned char *>(LockResource(loaded)),
                SizeofResource(module, info)};
    }
};

// What an image of the icon group must be: its size, its colour depth, and
// whether it is PNG-compressed rather than a bitmap.
struct IconImage {
    int size, bits;
    bool png;
};

// The order counts: image i is compared with entry i of the group, so a reordered icon fails even
// if it holds the same images.
const IconImage kIconImages[] = {
    {32, 4, false}, {32, 8, false}, {16, 32, false}, {32, 32, false}, {48, 32, false},
    {256, 32, true},
};

// The PNG image's size from its header chunk (IHDR, big-endian).
int pngSize(const unsigned char *data) {
    // The signature takes 8 bytes, the chunk's length 4 and its name 4, so the width lies at 16
    // and the height at 20. Bytes 00 00 01 00 give 1 << 8 = 256. A pointer moved on by 4 reads the
    // height instead. The caller must have at least 24 bytes from the image's start.
    return data[16] << 24 | data[17] << 16 | data[18] << 8 | data[19];
}

TEST_P(ProgramResources, IconGroupMainHoldsEveryImageTheShellAsksFor) {
    Bytes group = find(RT_GROUP_ICON, "MAIN");
    ASSERT_NE(group.data, nullptr);
    ASSERT_GE(group.size, sizeof(GroupIconHeader));
    GroupIconHeader header;
    std::memcpy(&header, group.data, sizeof header);
    EXPECT_EQ(header.type, 1); // icons, not cursors
    const int count = static_cast<int>(sizeof kIconImages / sizeof kIconImages[0]);
    // Stops the test on a mismatch, because the loop below uses this count to index both the table
    // and the resource.
    ASSERT_EQ(header.count, count);
    // For six images this is 6 + 6 * 14 = 90 bytes; it keeps the copies in the loop inside the
    // resource.
    ASSERT_GE(group.size, sizeof header + count * sizeof(GroupIconEntry));

    for (int i = 0; i < count; ++i) {
        const IconImage &want = kIconImages[i];
        SCOPED_TRACE(std::to_string(want.size) + " pixels, " + std::to_string(want.bits) + " bits");
        GroupIconEntry entry;
        std::memcpy(&entry, group.data + sizeof header + i * sizeof entry, sizeof entry);
        EXPECT_EQ(entry.width, want.size % 256); // 256 is written as 0
        EXPECT_EQ(entry.height, want.size % 256);
        EXPECT_EQ(entry.bitCount, want.bits);
        // The field is one byte: 4 bits give 16 colours, while 256 colours do not fit and are
        // stored as 0, as are the deeper images.
        EXPECT_EQ(entry.colourCount, want.bits == 4 ? 16 : 0);
        // The image itself, whose header says what it really is.
        Bytes image = find(RT_ICON, MAKEINTRESOURCEA(entry.id));
        ASSERT_NE(image.data, nullptr) << "icon image " << entry.id;
        // These 40 bytes also cover the PNG branch, which reads no further than byte 23.
        ASSERT_GE(image.size, sizeof(BITMAPINFOHEADER));
        ASSERT_EQ(image.size, entry.bytesInRes);
        if (want.png) {
            EXPECT_EQ(std::memcmp(image.data, "\x89PNG\r\n\x1a\n", 8), 0);
            EXPECT_EQ(std::memcmp(image.data + 12, "IHDR", 4), 0);
            EXPECT_EQ(pngSize(image.data), want.size);
            EXPECT_EQ(pngSize(image.data + 4), want.size);
            // A PNG image has no BITMAPINFOHEADER, so the checks below would read its chunks as
            // sizes.
            continue;
        }
        BITMAPINFOHEADER info;
        std::memcpy(&info, image.data, sizeof info);
        EXPECT_EQ(info.biWidth, want.size);
        EXPECT_EQ(info.biHeight, 2 * want.size); // colour image and mask
        EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_EQ(info.biBitCount, want.bits);
    }
}

// The manifest the loader reads (resource 1 of type RT_MANIFEST).
TEST_P(ProgramResources, ManifestAsksForTodaysWindows) {
    Bytes manifest =
        find(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1)) /* RT_MANIFEST, the process's own */;
    ASSERT_NE(manifest.data, nullptr);
    // Built with an explicit length, since a resource's text need not end in a zero byte.
    std::string text(reinterpret_cast<const char *>(manifest.data), manifest.size);
    const char *const wanted[] = {
        "name=\"Microsoft.Windows.Common-Controls\"",
        "version=\"6.0.0.0\"",
        "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm<",
        ">PerMonitorV2, PerMonitor</dpiAwareness>",
        "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // Windows 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // 10 and 11
        "level=\"asInvoker\"",
        "processorArchitecture=\"x86\"",
    };
    // A plain substring search: spacing, quotes and letter case in the manifest must match
    // exactly. Each missing piece is reported, not just the first.
    for (const char *w : wanted)
        EXPECT_NE(text.find(w), std::string::npos) << w;
    const std::string version = std::string("version=\"") + NOTEFLIP_VERSION + ".0\"";
    EXPECT_NE(text.find(version), std::string::npos) << version;
}

// Looks up one string by a path such as \StringFileInfo\040904B0\ProductName. The ANSI call
// converts the text to the system's code page, so this suits ASCII values; other text goes through
// japaneseString.
std::string versionString(const unsigned char *block, const char *table, const char *name) {
    std::string key = std::string("\\StringFileInfo\\") + table + "\\" + name;
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block, key.c_str(), &value, &length) || !value) return "<missing>";
    return static_cast<const char *>(value);
}

// A string of the Japanese table, read in UTF-16 and given back in UTF-8.
std::string japaneseString(const unsigned char *block, const char *name) {
    std::wstring key = L"\\StringFileInfo\\041104B0\\";
    // Widens byte by byte, which is right only for ASCII names.
    for (const char *p = name; *p; ++p)
        key += static_cast<wchar_t>(*p);
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block, key.c_str(), &value, &length) || !value) return "<missing>";
    char text[1024];
    int n = WideCharToMultiByte(CP_UTF8, 0, static_cast<const wchar_t *>(value), -1, text,
                                sizeof text, nullptr, nullptr);
    // The length -1 above makes the conversion include the terminating zero, so text is a complete
    // string whenever n is positive. A result over 1024 bytes makes the call return 0.
    return n > 0 ? text : "<no conversion>";
}

TEST_P(ProgramResources, VersionBlockNamesTheProgramItsVersionAndItsLicenceInTwoLanguages) {
    const Program &program = GetParam();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(program.file, &ignored);
    ASSERT_GT(size, 0u);
    static unsigned char block[16384];
    // The block must fit whole before it is read; all pointers that VerQueryValue gives below lead
    // into it.
    ASSERT_LE(size, sizeof block);
    ASSERT_TRUE(GetFileVersionInfoA(program.file, 0, size, block));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block, "\\", reinterpret_cast<void **>(&fixed), &length));
    ASSERT_NE(fixed, nullptr);
    // The macro must expand to at least four numbers separated by commas. With 1,2,3,0 the high
    // half is 0x00010002 and the low half 0x00030000.
    const DWORD version[] = {NOTEFLIP_VERSION_BINARY};
    const DWORD high = version[0] << 16 | version[1], low = version[2] << 16 | version[3];
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // A Japanese and an English table, both in Unicode, the Japanese first.
    struct Translation {
        WORD language, codePage;
    } *translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(block, "\\VarFileInfo\\Translation",
                               reinterpret_cast<void **>(&translation), &length));
    // Exactly two pairs of 4 bytes, which also makes reading translation[1] valid.
    ASSERT_EQ(length, 2 * sizeof(Translation));
    EXPECT_EQ(translation[0].language, 0x0411);
    EXPECT_EQ(translation[0].codePage, 1200);
    EXPECT_EQ(translation[1].language, 0x0409);
    EXPECT_EQ(translation[1].codePage, 1200);

    const std::string original = program.file;
    const struct {
        const char *name;
        std::string value;
    } strings[] = {
        {"ProductName", "NOTEFLIP"},
        {"InternalName", program.internalName},
        {"FileVersion", NOTEFLIP_VERSION_TEXT},
        {"ProductVersion", NOTEFLIP_VERSION_TEXT},
        {"OriginalFilename", original},
        {"CompanyName", "NOTEFLIP developers"},
    };
    // Each key is the language and code page in hexadecimal: 0411 or 0409, then 04B0, which is the
    // 1200 checked above.
    for (const char *table : {"041104B0", "040904B0"})
        for (const auto &s : strings)
            EXPECT_EQ(versionString(block, table, s.name), s.value) << table << " " << s.name;
    EXPECT_EQ(versionString(block, "040904B0", "FileDescription"), program.descriptionEnglish);
    EXPECT_EQ(versionString(block, "040904B0", "LegalCopyright"),
              "Copyright (c) 2026 NOTEFLIP developers. MIT License.");
    EXPECT_EQ(japaneseString(block, "LegalCopyright"),
              u8"Copyright (c) 2026 NOTEFLIP developers. MIT ライセンス。");
    // The Japanese table's comment is Japanese, read as such.
    std::string comment = japaneseString(block, "Comments");
    EXPECT_NE(comment.find(program.commentJapanese), std::string::npos) << comment;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramResources, ::testing::ValuesIn(kPrograms));

// The colour of the banner's pixel (x, y), counted from the top.
RGBQUAD bannerPixel(const unsigned char *bitmap, int x, int y) {
    // Works only for an uncompressed, bottom-up, 4-bit bitmap with a full palette of 16 colours;
    // the caller checks this and the total size first.
    BITMAPINFOHEADER info;
    std::memcpy(&info, bitmap, sizeof info);
    const unsigned char *palette = bitmap + info.biSize;
    const unsigned char *rows = palette + 16 * sizeof(RGBQUAD);
    // Rows are padded to 4 bytes: 256 pixels are 1024 bits, (1024 + 31) / 32 = 32, times 4 gives
    // 128 bytes.
    int stride = (info.biWidth * 4 + 31) / 32 * 4;
    // The last row is stored first, so y = 0 of 48 rows is read at row 47. Each byte holds two
    // pixels, the left one in its high half.
    unsigned char pair = rows[(info.biHeight - 1 - y) * stride + x / 2];
    int index = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
    RGBQUAD colour;
    std::memcpy(&colour, palette + index * sizeof colour, sizeof colour);
    return colour;
}

bool isColour(RGBQUAD c, int r, int g, int b) {
    return c.rgbRed == r && c.rgbGreen == g && c.rgbBlue == b;
}

TEST(NoteflipResources, Bitmap113IsAnUncompressed4Bit256x48TitleOnLightGrey) {
    HMODULE module = LoadLibraryExA("NOTEFLIP.EXE", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(113), RT_BITMAP);
    ASSERT_NE(found, nullptr);
    Bytes bitmap = {static_cast<const unsigned char *>(LockResource(LoadResource(module, found))),
                    SizeofResource(module, found)};
    ASSERT_GE(bitmap.size, sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER info;
    std::memcpy(&info, bitmap.data, sizeof info);
    EXPECT_EQ(info.biWidth, 256);
    EXPECT_EQ(info.biHeight, 48); // bottom-up
    EXPECT_EQ(info.biBitCount, 4);
    EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));
    // Zero means the full palette for the depth, 16 colours here, so both values put the pixels at
    // the same offset.
    ASSERT_TRUE(info.biClrUsed == 0 || info.biClrUsed == 16);
    // 128 bytes a row times 48 rows; an exact match keeps every bannerPixel read within the
    // resource.
    ASSERT_EQ(bitmap.size, info.biSize + 16 * sizeof(RGBQUAD) + 128u * 48u);

    // Light grey all round; black ink only in the title's corner, about 13
    // pixels high.
    int inkTop = 48, inkBottom = -1, inkRight = -1;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 256; ++x) {
            RGBQUAD c = bannerPixel(bitmap.data, x, y);
            if (!isColour(c, 0, 0, 0)) continue;
            inkTop = y < inkTop ? y : inkTop;
            inkBottom = y > inkBottom ? y : inkBottom;
            inkRight = x > inkRight ? x : inkRight;
        }
    }
    EXPECT_TRUE(isColour(bannerPixel(bitmap.data, 0, 0), 192, 192, 192));
    EXPECT_TRUE(isColour(bannerPixel(bitmap.data, 255, 47), 192, 192, 192));
    // inkBottom stays -1 if the loop met no pure black, and the extents below would then mean
    // nothing.
    ASSERT_GE(inkBottom, 0) << "no black pixel";
    EXPECT_LT(inkTop, 16);
    // Both rows count, hence the + 1: ink from row 2 to row 14 is 13 high.
    EXPECT_GE(inkBottom - inkTop + 1, 11);
    EXPECT_LE(inkBottom - inkTop + 1, 15);
    EXPECT_LT(inkRight, 128); // the left half
    // Comes last because bitmap.data points into the module.
    FreeLibrary(module);
}

} // namespace
