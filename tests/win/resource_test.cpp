// Reads the resources of the built NOTEFLIP.EXE (named by the environment
// variable NOTEFLIP_EXE, else NOTEFLIP.EXE in the current folder): the icon
// group, the banner bitmap and the version block.
#include "noteflip_version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

namespace {

// A resource's bytes, or null.
struct Bytes {
    const unsigned char *data;
    DWORD size;
};

// The icon group's directory entry as stored in the resource (GRPICONDIRENTRY).
#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

const char *exePath() {
    const char *path = std::getenv("NOTEFLIP_EXE");
    return path && *path ? path : "NOTEFLIP.EXE";
}

class ExeResources : public ::testing::Test {
  protected:
    static HMODULE module;

    static void SetUpTestSuite() {
        module = LoadLibraryExA(exePath(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite() {
        if (module) FreeLibrary(module);
        module = nullptr;
    }

    void SetUp() override { ASSERT_NE(module, nullptr) << "cannot open " << exePath(); }

    static Bytes find(LPCSTR type, LPCSTR name) {
        HRSRC info = FindResourceA(module, name, type);
        if (!info) return {nullptr, 0};
        HGLOBAL loaded = LoadResource(module, info);
        return {static_cast<const unsigned char *>(LockResource(loaded)),
                SizeofResource(module, info)};
    }
};

HMODULE ExeResources::module;

TEST_F(ExeResources, IconGroupMainHoldsTwo32x32ImagesIn16And256Colours) {
    Bytes group = find(RT_GROUP_ICON, "MAIN");
    ASSERT_NE(group.data, nullptr);
    ASSERT_GE(group.size, sizeof(GroupIconHeader));
    GroupIconHeader header;
    std::memcpy(&header, group.data, sizeof header);
    EXPECT_EQ(header.type, 1); // icons, not cursors
    ASSERT_EQ(header.count, 2);
    ASSERT_GE(group.size, sizeof header + 2 * sizeof(GroupIconEntry));

    int seenBits[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        GroupIconEntry entry;
        std::memcpy(&entry, group.data + sizeof header + i * sizeof entry, sizeof entry);
        EXPECT_EQ(entry.width, 32);
        EXPECT_EQ(entry.height, 32);
        // The image itself, whose header says what its depth really is.
        Bytes image = find(RT_ICON, MAKEINTRESOURCEA(entry.id));
        ASSERT_NE(image.data, nullptr) << "icon image " << entry.id;
        ASSERT_GE(image.size, sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER info;
        std::memcpy(&info, image.data, sizeof info);
        EXPECT_EQ(info.biWidth, 32);
        EXPECT_EQ(info.biHeight, 64); // colour image and mask
        EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_EQ(entry.bitCount, info.biBitCount);
        EXPECT_EQ(entry.colourCount, info.biBitCount == 4 ? 16 : 0);
        seenBits[i] = info.biBitCount;
    }
    EXPECT_TRUE((seenBits[0] == 4 && seenBits[1] == 8) || (seenBits[0] == 8 && seenBits[1] == 4))
        << seenBits[0] << " and " << seenBits[1] << " bits";
}

// The colour of the banner's pixel (x, y), counted from the top.
RGBQUAD bannerPixel(const unsigned char *bitmap, int x, int y) {
    BITMAPINFOHEADER info;
    std::memcpy(&info, bitmap, sizeof info);
    const unsigned char *palette = bitmap + info.biSize;
    const unsigned char *rows = palette + 16 * sizeof(RGBQUAD);
    int stride = (info.biWidth * 4 + 31) / 32 * 4;
    unsigned char pair = rows[(info.biHeight - 1 - y) * stride + x / 2];
    int index = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
    RGBQUAD colour;
    std::memcpy(&colour, palette + index * sizeof colour, sizeof colour);
    return colour;
}

bool isColour(RGBQUAD c, int r, int g, int b) {
    return c.rgbRed == r && c.rgbGreen == g && c.rgbBlue == b;
}

TEST_F(ExeResources, Bitmap113IsAnUncompressed4Bit256x48TitleOnLightGrey) {
    Bytes bitmap = find(RT_BITMAP, MAKEINTRESOURCEA(113));
    ASSERT_NE(bitmap.data, nullptr);
    ASSERT_GE(bitmap.size, sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER info;
    std::memcpy(&info, bitmap.data, sizeof info);
    EXPECT_EQ(info.biWidth, 256);
    EXPECT_EQ(info.biHeight, 48); // bottom-up
    EXPECT_EQ(info.biBitCount, 4);
    EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));
    ASSERT_TRUE(info.biClrUsed == 0 || info.biClrUsed == 16);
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
    ASSERT_GE(inkBottom, 0) << "no black pixel";
    EXPECT_LT(inkTop, 16);
    EXPECT_GE(inkBottom - inkTop + 1, 11);
    EXPECT_LE(inkBottom - inkTop + 1, 15);
    EXPECT_LT(inkRight, 128); // the left half
}

std::string versionString(const unsigned char *block, const char *name) {
    std::string key = std::string("\\StringFileInfo\\041104B0\\") + name;
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block, key.c_str(), &value, &length) || !value) return "<missing>";
    return static_cast<const char *>(value);
}

TEST_F(ExeResources, VersionBlockNamesTheProgramAndItsVersion) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(exePath(), &ignored);
    ASSERT_GT(size, 0u);
    static unsigned char block[16384];
    ASSERT_LE(size, sizeof block);
    ASSERT_TRUE(GetFileVersionInfoA(exePath(), 0, size, block));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block, "\\", reinterpret_cast<void **>(&fixed), &length));
    ASSERT_NE(fixed, nullptr);
    const DWORD version[] = {NOTEFLIP_VERSION_BINARY};
    const DWORD high = version[0] << 16 | version[1], low = version[2] << 16 | version[3];
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // The one string table is Japanese in Unicode.
    struct Translation {
        WORD language, codePage;
    } *translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(block, "\\VarFileInfo\\Translation",
                               reinterpret_cast<void **>(&translation), &length));
    ASSERT_EQ(length, sizeof(Translation));
    EXPECT_EQ(translation->language, 0x0411);
    EXPECT_EQ(translation->codePage, 1200);

    const struct {
        const char *name, *value;
    } strings[] = {
        {"ProductName", "NOTEFLIP"},
        {"InternalName", "NOTEFLIP"},
        {"FileDescription", "NOTEFLIP"},
        {"FileVersion", NOTEFLIP_VERSION_TEXT},
        {"ProductVersion", NOTEFLIP_VERSION_TEXT},
        {"OriginalFilename", "NOTEFLIP.EXE"},
    };
    for (const auto &s : strings)
        EXPECT_EQ(versionString(block, s.name), s.value) << s.name;
}

} // namespace
