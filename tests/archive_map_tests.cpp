// The map readers: each layout told from its bytes alone, the real games'
// maps, damaged maps refused with what is wrong, the volume headers and the
// methods of each layout.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/compression.h"
#include "archive/game_folder.h"
#include "archive/resource_map.h"
#include "archive/volume_header.h"
#include "fuzz/archive_checks.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

bool same_entries(std::vector<map_entry> a, std::vector<map_entry> b) {
    auto order = [](const map_entry& x, const map_entry& y) {
        return x.type != y.type ? x.type < y.type : x.number < y.number;
    };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const map_entry& x, const map_entry& y) {
                          return x.type == y.type && x.number == y.number && x.volume == y.volume &&
                                 x.offset == y.offset;
                      });
}

TEST(archive_map, each_layout_is_told_from_its_bytes) {
    struct layout_case {
        const char* name;
        map_layout written;
        std::vector<map_entry> entries;
    };
    const layout_case cases[] = {
        {"SCI0, volumes 1 and 4", map_sci0, {{7, 0, 1, 0}, {7, 2, 4, 0x3FFFFFF}, {0, 2047, 1, 6}}},
        {"SCI0, every resource in volume 0", map_sci0, {{7, 0, 0, 100}, {1, 3, 0, 0}}},
        // Volumes 1 and 2 of a 4-bit map would be 4 and 8 read with 6 bits,
        // with offsets above 64 MB never seen.
        {"SCI01, volumes 1 and 2", map_sci01, {{7, 0, 1, 0x10}, {7, 1, 2, 0x3FFFFFF}}},
        {"SCI1.0", map_sci10, {{7, 0, 0, 0}, {7, 999, 1, 0xFFFFFFF}, {0, 5, 2, 77}}},
        {"SCI1.1", map_sci11, {{7, 0, 0, 0}, {7, 1605, 0, 0x1FFFFFE}, {17, 3, 0, 4}}},
        // Runs of 30 bytes divide into 5- and 6-byte entries alike; only the
        // 5-byte reading gives sorted numbers here.
        {"SCI1.1 runs of 30 bytes",
         map_sci11,
         {{7, 0x100, 0, 2},
          {7, 0x200, 0, 4},
          {7, 0x300, 0, 6},
          {7, 0x400, 0, 8},
          {7, 0x500, 0, 10},
          {7, 0x600, 0, 12}}},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.name);
        byte_vector bytes = write_map_for_test(c.written, c.entries);
        resource_map map;
        ASSERT_EQ(read_resource_map(bytes.data(), bytes.size(), &map), "");
        EXPECT_EQ(map_layout_name(map.layout), std::string(map_layout_name(c.written)));
        EXPECT_TRUE(same_entries(map.entries, c.entries));
    }
}

TEST(archive_map, sci0_padding_is_skipped_and_the_end_mark_ends_the_map) {
    std::vector<map_entry> entries = {{7, 1, 1, 0}, {7, 2, 1, 600}};
    byte_vector bytes = write_map_for_test(map_sci0, entries);
    byte_vector padding = {0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78};
    bytes.insert(bytes.begin() + 6, padding.begin(), padding.end());
    // After the end mark, bytes that would be a third entry.
    byte_vector after = {0x03, 0x38, 0, 0, 0, 4};
    bytes.insert(bytes.end(), after.begin(), after.end());
    resource_map map;
    ASSERT_EQ(read_resource_map(bytes.data(), bytes.size(), &map), "");
    EXPECT_TRUE(same_entries(map.entries, entries));
}

TEST(archive_map, damaged_maps_say_what_is_wrong) {
    std::vector<map_entry> entries = {{7, 1, 1, 0}, {7, 2, 1, 600}, {1, 9, 1, 1000}};
    byte_vector sci0 = write_map_for_test(map_sci0, entries);
    byte_vector sci10 = write_map_for_test(map_sci10, entries);
    byte_vector sci11 = write_map_for_test(map_sci11, entries);
    byte_vector sci10_cut(sci10.begin(), sci10.end() - 6);
    byte_vector sci11_backwards = sci11;
    sci11_backwards[4] = 0; // the second type's run starts before the first's
    struct damage_case {
        const char* name;
        byte_vector bytes;
        const char* problem;
    };
    const damage_case cases[] = {
        {"empty", {}, "cut short"},
        {"SCI0 without its end mark", byte_vector(sci0.begin(), sci0.end() - 6), "cut short"},
        {"SCI0 cut inside an entry", byte_vector(sci0.begin(), sci0.begin() + 9), "cut short"},
        {"SCI1.0 cut", sci10_cut, "cut short"},
        {"SCI1.1 type table backwards", sci11_backwards, "backwards"},
        {"larger than any map", byte_vector(max_map_size + 1, 0), "too large"},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.name);
        resource_map map;
        std::string problem = read_resource_map(c.bytes.data(), c.bytes.size(), &map);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

// A resource listed twice is no damage: SCI0 and SCI01 maps keep the first
// entry, SCI1.0 and SCI1.1 maps the last, whether every type is read or only
// the fonts.
TEST(archive_map, a_resource_listed_twice_keeps_the_interpreters_entry) {
    struct repeat_case {
        map_layout layout;
        map_entry first;
        map_entry second;
        bool keeps_first;
    };
    const repeat_case cases[] = {
        {map_sci0, {7, 2, 1, 600}, {7, 2, 2, 900}, true},
        {map_sci01, {7, 2, 1, 600}, {7, 2, 2, 900}, true},
        {map_sci10, {7, 2, 1, 600}, {7, 2, 2, 900}, false},
        {map_sci11, {7, 2, 0, 600}, {7, 2, 0, 900}, false},
    };
    for (const repeat_case& c : cases) {
        SCOPED_TRACE(map_layout_name(c.layout));
        int volume = c.first.volume;
        std::vector<map_entry> entries = {
            {0, 2, volume, 40}, c.first, {1, 5, volume, 80}, c.second};
        byte_vector bytes = write_map_for_test(c.layout, entries);
        const map_entry& kept = c.keeps_first ? c.first : c.second;
        for (int wanted : {any_type, font_type}) {
            resource_map map;
            ASSERT_EQ(read_resource_map(bytes.data(), bytes.size(), &map, wanted), "");
            EXPECT_EQ(map.layout, c.layout);
            std::vector<map_entry> want = {kept};
            if (wanted == any_type) {
                want.push_back(entries[0]);
                want.push_back(entries[2]);
            }
            EXPECT_TRUE(same_entries(map.entries, want)) << "wanted type " << wanted;
        }
    }
    // Reading the fonts alone still checks the whole map: a later type's
    // run that is no whole number of entries.
    byte_vector bytes =
        write_map_for_test(map_sci10, {{7, 2, 1, 600}, {7, 3, 1, 900}, {16, 4, 1, 80}});
    put_le16(bytes, 7, static_cast<std::uint16_t>(bytes.size() - 1));
    resource_map map;
    EXPECT_NE(read_resource_map(bytes.data(), bytes.size(), &map, font_type).find("type 16"),
              std::string::npos);
}

fs::path game_dir(const std::string& name) {
    return source_dir() / ".." / "shared" / "games" / name;
}

TEST(archive_map, real_maps_have_their_layouts_and_fonts) {
    struct game_case {
        const char* folder;
        map_layout layout;
        std::vector<int> fonts;
    };
    const game_case cases[] = {
        {"kq4-tbor", map_sci0, {0, 1, 4, 7, 603, 605, 999}},
        {"betrayed-alliance", map_sci0, {0, 1, 2, 3, 4, 6, 8, 9, 999}},
        {"sci01-vga-template", map_sci0, {0, 1, 4, 999}},
        {"sci10-template", map_sci10, {0, 1, 2, 3, 4, 7, 8, 999}},
        {"squiggy", map_sci11, {0, 4, 999, 1605}},
    };
    int read = 0;
    for (const game_case& c : cases) {
        SCOPED_TRACE(c.folder);
        game_folder folder;
        if (!open_game_folder(game_dir(c.folder).string(), &folder)) {
            continue;
        }
        byte_vector bytes = read_file(game_dir(c.folder) / find_game_file(folder, "resource.map"));
        resource_map map;
        ASSERT_EQ(read_resource_map(bytes.data(), bytes.size(), &map), "");
        EXPECT_EQ(map.layout, c.layout);
        std::vector<int> fonts;
        for (const map_entry& entry : map.entries) {
            if (entry.type == font_type) {
                fonts.push_back(entry.number);
            }
        }
        std::sort(fonts.begin(), fonts.end());
        EXPECT_EQ(fonts, c.fonts);
        // The fuzz target's checks hold for real maps too.
        EXPECT_EQ(check_archive_map_input(bytes.data(), bytes.size()), "");
        ++read;
    }
    if (read == 0) {
        GTEST_SKIP() << "no games beside the project";
    }
}

// The game fuzz target's check on the real games (each has its resources in
// one volume) and on games built in code, where listing and reading agree.
TEST(archive_map, games_pass_the_game_fuzz_check) {
    byte_vector font = {0, 0, 128, 0, 9, 0};
    byte_vector glyphs = stepped_bytes(400, 3, 7);
    font.insert(font.end(), glyphs.begin(), glyphs.end());
    for (map_layout layout : {map_sci0, map_sci01, map_sci10, map_sci11}) {
        SCOPED_TRACE(map_layout_name(layout));
        int packed = layout == map_sci0 ? 2 : layout == map_sci11 ? 0 : 1;
        byte_vector input = game_input_for_test(
            layout, {{7, 0, 0, font}, {1, 3, packed, glyphs}, {7, 5, packed, font}});
        std::size_t compared = 0;
        EXPECT_EQ(check_game_input(input.data(), input.size(), &compared), "");
        EXPECT_EQ(compared, 2u);
    }
    int read = 0;
    for (const char* name :
         {"kq4-tbor", "betrayed-alliance", "sci01-vga-template", "sci10-template", "squiggy"}) {
        SCOPED_TRACE(name);
        game_folder folder;
        if (!open_game_folder(game_dir(name).string(), &folder)) {
            continue;
        }
        byte_vector map = read_file(game_dir(name) / find_game_file(folder, "resource.map"));
        std::string volume = find_game_file(folder, "resource.001");
        if (volume.empty()) {
            volume = find_game_file(folder, "resource.000");
        }
        byte_vector input = {static_cast<std::uint8_t>(map.size() & 0xFF),
                             static_cast<std::uint8_t>(map.size() >> 8)};
        input.insert(input.end(), map.begin(), map.end());
        byte_vector bytes = read_file(game_dir(name) / volume);
        input.insert(input.end(), bytes.begin(), bytes.end());
        std::size_t compared = 0;
        EXPECT_EQ(check_game_input(input.data(), input.size(), &compared), "");
        EXPECT_GE(compared, 4u);
        ++read;
    }
    EXPECT_TRUE(read == 0 || read == 5);
}

TEST(archive_map, volume_headers_of_each_layout) {
    struct header_case {
        const char* name;
        map_layout layout;
        byte_vector bytes;
        const char* problem; // empty when the header reads
        resource_header want;
    };
    const header_case cases[] = {
        {"SCI0 LZW font 603",
         map_sci0,
         {0x5B, 0x3A, 0x14, 0x01, 0x20, 0x03, 0x01, 0x00, 0},
         "",
         {7, 603, 8, 0x110, 0x320, 1}},
        {"SCI0 packed size below the words it counts",
         map_sci0,
         {0, 0x38, 3, 0, 3, 0, 0, 0, 0},
         "less than the 4",
         {}},
        {"SCI1.0 stored",
         map_sci10,
         {0x87, 0x02, 0x01, 0x08, 0, 0x04, 0, 0, 0},
         "",
         {7, 0x102, 9, 4, 4, 0}},
        {"SCI1.1 counts the stream alone",
         map_sci11,
         {0x87, 0x05, 0, 0x20, 0, 0x40, 0, 0x12, 0},
         "",
         {7, 5, 9, 0x20, 0x40, 18}},
        {"SCI1 type byte below 0x80",
         map_sci11,
         {0x07, 0, 0, 0, 0, 0, 0, 0, 0},
         "no resource header",
         {}},
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.name);
        resource_header got{};
        std::string problem = read_resource_header(c.layout, c.bytes.data(), &got);
        if (c.problem[0] != '\0') {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            continue;
        }
        EXPECT_EQ(problem, "");
        EXPECT_EQ(got.type, c.want.type);
        EXPECT_EQ(got.number, c.want.number);
        EXPECT_EQ(got.size, c.want.size);
        EXPECT_EQ(got.packed_size, c.want.packed_size);
        EXPECT_EQ(got.unpacked_size, c.want.unpacked_size);
        EXPECT_EQ(got.method, c.want.method);
    }
}

// The same method number is another method in another layout.
TEST(archive_map, methods_are_named_per_layout) {
    struct method_case {
        map_layout layout;
        int method;
        compression_kind kind;
        const char* name;
    };
    const method_case cases[] = {
        {map_sci0, 0, compression_stored, "stored"},
        {map_sci0, 1, compression_lzw, "LZW"},
        {map_sci0, 2, compression_huffman, "Huffman"},
        {map_sci0, 3, compression_unread, "method 3"},
        {map_sci01, 2, compression_unread, "COMP3"},
        {map_sci01, 3, compression_unread, "SCI01 Huffman"},
        {map_sci10, 1, compression_lzw, "LZW"},
        {map_sci10, 2, compression_unread, "COMP3"},
        {map_sci10, 4, compression_unread, "method 4"},
        {map_sci11, 1, compression_unread, "method 1"},
        {map_sci11, 18, compression_dcl, "DCL"},
        {map_sci11, 20, compression_dcl, "DCL"},
        {map_sci11, 21, compression_unread, "method 21"},
    };
    for (const method_case& c : cases) {
        SCOPED_TRACE(std::string(map_layout_name(c.layout)) + " method " +
                     std::to_string(c.method));
        EXPECT_EQ(compression_of(c.layout, c.method), c.kind);
        EXPECT_EQ(compression_name(c.layout, c.method), c.name);
    }
}

} // namespace
