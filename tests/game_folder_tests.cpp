// A game's folder as the interpreter reads it and as GLYMMER writes into it,
// through the real program: maps that list a resource twice, volumes that
// are missing, the game's files guarded against every output, names in
// another case, and whole games written out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "archive/font_names.h"
#include "archive/game.h"
#include "archive/resource_map.h"
#include "fuzz/archive_checks.h"
#include "support/game_builder.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The folder lies beside the project and may be absent; the tests that use it skip themselves
// then.
fs::path shared_games() {
    return source_dir() / ".." / "shared" / "games";
}

// A newline at the end of the text adds no empty last line, and an empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The listing's line of one font, or empty.
std::string line_of(const std::string& listing, const std::string& font) {
    for (const std::string& line : lines_of(listing)) {
        // A prefix test with the space included, so that asking for font.100 does not find the
        // line of font.1005.
        if (line.rfind(font + " ", 0) == 0) {
            return line;
        }
    }
    return {};
}

// Appends the low 16 bits of the value, low byte first; higher bits are dropped.
void put_word(byte_vector& bytes, unsigned value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A stored font resource behind the header of the layout.
byte_vector stored_resource(map_layout layout, int number, const byte_vector& plain) {
    byte_vector bytes;
    if (layout == map_sci0 || layout == map_sci01) {
        // Type and number share one word, the number in the low 11 bits, so it must stay below
        // 2048 here. The other layouts give the type a byte of its own and the number a whole
        // word.
        put_word(bytes, static_cast<unsigned>(font_type << 11 | number));
    } else {
        bytes.push_back(0x80 + font_type);
        put_word(bytes, static_cast<unsigned>(number));
    }
    // Outside SCI1.1 the first size also counts the two words that follow it. A font of 100 bytes
    // gets 104, 100, 0 here, and 100, 100, 0 in SCI1.1.
    put_word(bytes, static_cast<unsigned>(plain.size() + (layout == map_sci11 ? 0 : 4)));
    put_word(bytes, static_cast<unsigned>(plain.size()));
    put_word(bytes, 0);
    bytes.insert(bytes.end(), plain.begin(), plain.end());
    return bytes;
}

// A copy of a real game whose map lists font `number` twice: its own entry,
// and before or after it a copy that places the font elsewhere, where the
// bytes of font `donor` stand under its number. Returns the donor's bytes.
byte_vector copy_with_repeat(const fs::path& real, int number, int donor, bool copy_first,
                             const fs::path& dir, resource_map* map) {
    // Checks in this function are EXPECT rather than ASSERT, because a fatal assertion of the test
    // library can't leave a function that returns a value.
    game_font donated = read_game_font(real.string(), donor);
    EXPECT_EQ(donated.search, game_font_found) << donated.problem;
    // The font as read starts with two bytes that do not belong to the resource's data; they are
    // dropped here, and stored_resource puts the volume's header in front instead. The returned
    // bytes keep them, as an extracted file has them too.
    byte_vector plain(donated.bytes.begin() + 2, donated.bytes.end());
    std::string map_name;
    for (const auto& file : fs::directory_iterator(real)) {
        std::string name = file.path().filename().string();
        // The map is not copied but written anew at the end, under the spelling that the real
        // folder uses.
        if (lower_case(name) == "resource.map") {
            map_name = name;
            continue;
        }
        fs::copy_file(file.path(), dir / name);
        // A copy can inherit a read-only mode from the original, and the SCI1.1 branch has to
        // write to the volume again.
        fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write);
    }
    byte_vector map_bytes = read_file(real / map_name);
    EXPECT_EQ(read_resource_map(map_bytes.data(), map_bytes.size(), map), "");
    auto original = std::find_if(map->entries.begin(), map->entries.end(), [&](const map_entry& e) {
        return e.type == font_type && e.number == number;
    });
    EXPECT_NE(original, map->entries.end());
    map_entry copy = *original;
    byte_vector resource = stored_resource(map->layout, number, plain);
    if (map->layout == map_sci11) {
        // The one volume, the resource appended at an even offset.
        fs::path volume = dir / "resource.000";
        byte_vector bytes = read_file(volume);
        // Rounds the length up to an even number: 101 becomes 102, 100 stays. The offset is taken
        // after this padding and before the resource is added, so that it points at the header.
        bytes.resize((bytes.size() + 1) / 2 * 2);
        copy.offset = static_cast<std::uint32_t>(bytes.size());
        bytes.insert(bytes.end(), resource.begin(), resource.end());
        write_file(volume, bytes);
    } else {
        // A volume of its own, as on another disk.
        copy.volume = 2;
        copy.offset = 0;
        // The copy is the volume's sole resource, hence offset 0. This expects the game to have no
        // resource.002 of its own, which would be replaced.
        write_file(dir / "resource.002", resource);
    }
    std::size_t at = static_cast<std::size_t>(original - map->entries.begin());
    // The entry goes into a second list, so the caller's map stays as the real game has it and the
    // iterator to the original stays valid. With the original at index 5, a copy placed first
    // takes 5 and moves the original to 6; placed last, it takes 6 itself.
    std::vector<map_entry> entries = map->entries;
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(copy_first ? at : at + 1), copy);
    write_file(dir / map_name, write_map_for_test(map->layout, entries));
    return donated.bytes;
}

// SCI0 and SCI01 maps keep the first entry of a resource, SCI1.0 and SCI1.1
// maps the last: the listing and every read take the font in use.
TEST(game_folder, real_maps_that_repeat_an_entry_take_the_interpreters_one) {
    struct repeat_case {
        const char* game;
        // The layout that the map's bytes must be recognised as; checking it ensures that a row
        // tests the rule it was written for.
        map_layout layout;
        int number;
        int donor;
        bool copy_first;
        // Equal to copy_first where the first entry wins, and its opposite where the last one
        // does.
        bool copy_taken;
    };
    const repeat_case cases[] = {
        {"kq4-tbor", map_sci0, 0, 999, true, true},
        {"kq4-tbor", map_sci0, 0, 999, false, false},
        {"sci01-vga-template", map_sci0, 1, 4, false, false},
        {"sci10-template", map_sci10, 2, 999, false, true},
        {"sci10-template", map_sci10, 2, 999, true, false},
        {"squiggy", map_sci11, 4, 1605, false, true},
        {"squiggy", map_sci11, 4, 1605, true, false},
    };
    // This one game stands for the whole set: if it is there, the others are expected too, and a
    // missing one fails the test.
    if (!fs::is_directory(shared_games() / "kq4-tbor")) {
        GTEST_SKIP() << "no games beside the project";
    }
    for (const repeat_case& c : cases) {
        SCOPED_TRACE(std::string(c.game) + (c.copy_first ? ", copy first" : ", copy last"));
        fs::path real = shared_games() / c.game;
        // The font as the untouched game gives it, which the altered copy must still give when the
        // added entry loses.
        game_font own = read_game_font(real.string(), c.number);
        ASSERT_EQ(own.search, game_font_found);
        temp_dir dir;
        resource_map map;
        byte_vector donated =
            copy_with_repeat(real, c.number, c.donor, c.copy_first, dir.path(), &map);
        EXPECT_EQ(map.layout, c.layout);

        program_result list = run_glymmer_binary(dir.path(), {"--list", "."});
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_EQ(list.err, "");
        std::string name = font_file_name(c.number);
        const byte_vector& want = c.copy_taken ? donated : own.bytes;
        // The listing is judged by the size column, which could not tell the two fonts apart if
        // their sizes were equal.
        ASSERT_NE(donated.size(), own.bytes.size());
        std::string line = line_of(list.out, name);
        // Appended: GCC 12 warns falsely (-Wrestrict) where a string literal
        // goes before a temporary string.
        std::string size_column = " ";
        // The spaces on both sides keep a size such as 128 from matching inside 1128.
        size_column += std::to_string(want.size());
        size_column += ' ';
        EXPECT_NE(line.find(size_column), std::string::npos) << line;
        // In SCI1.1 the copy lies in the same volume as the original, so the volume's name says
        // nothing about which was taken.
        if (c.layout != map_sci11) {
            EXPECT_EQ(line.find("resource.002") != std::string::npos, c.copy_taken) << line;
        }

        program_result extract = run_glymmer_binary(dir.path(), {"--extract", "out.fnt", name});
        EXPECT_EQ(extract.status, 0) << extract.err;
        EXPECT_TRUE(read_file(dir / "out.fnt") == want);
    }
}

// A small SCI0 game whose fonts 1 and 3 lie in volume 3, which is missing,
// and font 2 in volume 1; a patch file for font 3.
built_game game_with_a_lost_volume() {
    built_game game = build_game(map_sci0, {{font_type, 1, 0, font_resource(1, 9), 1},
                                            {font_type, 2, 1, font_resource(2, 10), 1},
                                            {font_type, 3, 0, font_resource(3, 11), 1}});
    // All the resources are built into volume 1; changing the entries alone makes the map point at
    // a resource.003 that does not exist. The map's bytes must then be made again, since they
    // still hold the old volumes.
    game.entries[0].volume = 3;
    game.entries[2].volume = 3;
    game.map = write_map_for_test(game.layout, game.entries);
    return game;
}

TEST(game_folder, a_missing_volume_hides_only_its_own_fonts) {
    // Its height of 12 differs from the 9, 10 and 11 of the game's own fonts, so the 12 in the
    // listing's line for font.003 shows that the patch was read.
    byte_vector patch = font_file_of(font_resource(4, 12));
    struct lost_case {
        const char* name;
        bool patch_font_1;
        // A lost font makes the status 1, yet the fonts that can be read are still listed.
        int status;
        std::vector<std::string> listed;
    };
    const lost_case cases[] = {
        {"one font lost", false, 1, {"font.002", "font.003"}},
        {"every font of the volume patched", true, 0, {"font.001", "font.002", "font.003"}},
    };
    for (const lost_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_game(game_with_a_lost_volume(), dir.path());
        write_file(dir / "font.003", patch);
        if (c.patch_font_1) {
            // The other form of a patch's name; the listing still calls the font font.001.
            write_file(dir / "1.fon", patch);
        }
        program_result list = run_glymmer_binary(dir.path(), {"--list", "."});
        EXPECT_EQ(list.status, c.status) << list.err;
        std::vector<std::string> lines = lines_of(list.out);
        std::vector<std::string> listed;
        // Starts at 1 to pass over the first line, which does not describe a font. The name is
        // what stands before the first space.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            listed.push_back(lines[i].substr(0, lines[i].find(' ')));
        }
        EXPECT_EQ(listed, c.listed) << list.out;
        EXPECT_EQ(line_of(list.out, "font.003"), "font.003 128 12 " + std::to_string(patch.size()) +
                                                     " patch font.003 hides resource.003");
        if (c.status == 0) {
            EXPECT_EQ(list.err, "");
        } else {
            // Font 3 lies in the same missing volume but its patch stands in for it, so the
            // message names font 1 alone. The comparison is with the whole error output, so a
            // second message would fail too.
            EXPECT_EQ(list.err, "glymmer: ./resource.003: not found, though the map places "
                                "font.001 there\n");
        }
        // Every font that a patch or a present volume holds still reads.
        program_result extract = run_glymmer_binary(dir.path(), {"--extract", "out", "font.003"});
        EXPECT_EQ(extract.status, 0) << extract.err;
        EXPECT_TRUE(read_file(dir / "out") == patch);
    }
}

// A game with font 1 in resource.001 and a patch file FONT.002, for the
// writes into its folder.
fs::path write_small_game(const temp_dir& dir, byte_vector* patch) {
    // The game gets a folder of its own, so that the other files of a test, such as f.bdf, do not
    // count among the game's.
    fs::path game = dir / "game";
    fs::create_directory(game);
    // Font 2 is both in the volume and in a patch file with different contents, which lets a test
    // see which of the two was read or replaced.
    write_game(build_game(map_sci0, {{font_type, 1, 1, font_resource(1, 9), 1},
                                     {font_type, 2, 0, font_resource(2, 10), 1}}),
               game);
    *patch = font_file_of(font_resource(5, 13));
    write_file(game / "FONT.002", *patch);
    return game;
}

// Whatever the spelling, no output of a run that reads a game's font writes
// over the game's map, a volume, or the patch file read.
TEST(game_folder, the_games_files_are_guarded_against_every_output) {
    struct guard_case {
        const char* name;
        std::vector<std::string> args;
        // The spelling on disk, which several of the commands deliberately do not use.
        const char* file; // in game/
        const char* what;
    };
    const guard_case cases[] = {
        {"--extract over the volume",
         {"--extract", "game/resource.001", "game/font.001"},
         "resource.001",
         "a volume of the game"},
        {"--extract over the volume in capitals",
         {"--extract", "game/RESOURCE.001", "game/font.001"},
         "resource.001",
         "a volume of the game"},
        {"--wfn over the map",
         {"--wfn", "game/resource.map", "game/font.001"},
         "resource.map",
         "the game's resource map"},
        {"--wfn over the patch read",
         {"--wfn", "game/FONT.002", "--png", "x.png", "game/font.002"},
         "FONT.002",
         "the patch file read"},
        {"--png over the map through a link",
         {"--png", "map-link", "game/font.001"},
         "resource.map",
         "the game's resource map"},
        {"--from-bdf over the map",
         {"--from-bdf", "f.bdf", "game/Resource.Map"},
         "resource.map",
         "the game's resource map"},
    };
    for (const guard_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        byte_vector patch;
        fs::path game = write_small_game(dir, &patch);
        // The link stands outside the game's folder and has an unrelated name, so the guard has to
        // recognise the file it leads to rather than compare names.
        fs::create_symlink(game / "resource.map", dir / "map-link");
        // The --from-bdf case needs this file as its input; it is made from font 1, which has no
        // patch.
        ASSERT_EQ(run_glymmer_binary(dir.path(), {"--bdf", "f.bdf", "game/font.001"}).status, 0);
        byte_vector before = read_file(game / c.file);
        program_result run = run_glymmer_binary(dir.path(), c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(std::string("it is ") + c.what), std::string::npos) << run.err;
        EXPECT_TRUE(read_file(game / c.file) == before);
        // The names are checked as well as the contents: on a file system that tells case apart, a
        // write to RESOURCE.001 could leave resource.001 intact and add a second file beside it.
        // Capitals sort before small letters, so FONT.002 comes first.
        std::vector<std::string> names;
        for (const auto& file : fs::directory_iterator(game)) {
            names.push_back(file.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"FONT.002", "resource.001", "resource.map"}));
    }
}

// A name that the game's folder holds in another case is that file; a name
// the interpreter does not load is written, with the name it would load.
TEST(game_folder, writes_into_a_game_folder_find_its_names_in_any_case) {
    struct write_case {
        const char* name;
        const char* typed;
        // The name on disk that must hold the font afterwards: the existing spelling if the folder
        // has one, otherwise the name as typed.
        const char* written;
        const char* warning;
    };
    const write_case cases[] = {
        {"the patch in capitals", "game/font.002", "FONT.002", ""},
        {"a new patch", "game/font.004", "font.004", ""},
        {"font.N", "game/font.7", "font.7",
         "glymmer: warning: game/font.7: the interpreter does not load a font under this name; "
         "it loads font 7 from font.007\n"},
        {"a number of four digits", "game/font.1005", "font.1005",
         "glymmer: warning: game/font.1005: the interpreter does not load a font under this "
         "name; it loads font 1005 from 1005.fon\n"},
        {"N.fon in capitals", "game/1005.FON", "1005.FON", ""},
    };
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        byte_vector patch;
        fs::path game = write_small_game(dir, &patch);
        ASSERT_EQ(run_glymmer_binary(dir.path(), {"--bdf", "f.bdf", "game/font.001"}).status, 0);
        // The reference is the same conversion written outside the game's folder, where no name of
        // the game can play a part.
        ASSERT_EQ(run_glymmer_binary(dir.path(), {"--from-bdf", "f.bdf", "ref.fnt"}).status, 0);
        program_result run = run_glymmer_binary(dir.path(), {"--from-bdf", "f.bdf", c.typed});
        EXPECT_EQ(run.status, 0) << run.err;
        // Compares the whole error output, so an empty warning means that the run must say
        // nothing.
        EXPECT_EQ(run.err, c.warning);
        EXPECT_TRUE(read_file(game / c.written) == read_file(dir / "ref.fnt"));
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& file : fs::directory_iterator(game)) {
            ++files;
        }
        // resource.map, resource.001, FONT.002, and a new file only where
        // no spelling of the name was there.
        EXPECT_EQ(files, std::string(c.written) == "FONT.002" ? 3u : 4u);
    }
    // The game then takes the font written over its patch.
    temp_dir dir;
    byte_vector patch;
    fs::path game = write_small_game(dir, &patch);
    ASSERT_EQ(run_glymmer_binary(dir.path(), {"--extract", "one.fnt", "game/font.001"}).status, 0);
    // The same FONT.002 that may not be overwritten while a run reads it may be replaced here,
    // because this run reads one.fnt instead.
    ASSERT_EQ(run_glymmer_binary(dir.path(), {"--extract", "game/font.002", "one.fnt"}).status, 0);
    EXPECT_TRUE(read_file(game / "FONT.002") == read_file(dir / "one.fnt"));
    EXPECT_FALSE(file_exists(game / "font.002"));
}

// --extract DIR GAME and --bdf DIR GAME write every font under the name the
// interpreter loads, byte for byte what the single commands write.
TEST(game_folder, whole_games_are_written_font_by_font) {
    std::vector<fs::path> games;
    // With the error code, a missing folder gives an empty loop instead of an exception, and the
    // test goes on to skip itself.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(shared_games(), error)) {
        if (entry.is_directory()) {
            games.push_back(entry.path());
        }
    }
    if (games.empty()) {
        GTEST_SKIP() << "no games beside the project";
    }
    std::size_t written = 0;
    for (const fs::path& game : games) {
        SCOPED_TRACE(game.filename().string());
        temp_dir dir;
        fs::create_directory(dir / "fonts");
        fs::create_directory(dir / "bdf");
        program_result extract =
            run_glymmer_binary(dir.path(), {"--extract", "fonts", game.string()});
        EXPECT_EQ(extract.status, 0) << extract.err;
        program_result bdf = run_glymmer_binary(dir.path(), {"--bdf", "bdf", game.string()});
        EXPECT_EQ(bdf.status, 0) << bdf.err;
        game_listing listing;
        ASSERT_EQ(list_game_fonts(game.string(), &listing), "");
        std::vector<std::string> want_fonts;
        std::vector<std::string> want_bdf;
        for (const listed_font& font : listing.fonts) {
            // One number has two names here: patch_file_name gives the name the program must
            // write, font_file_name the one used below to ask for the font.
            std::string name = patch_file_name(font.number);
            want_fonts.push_back(name);
            want_bdf.push_back(name + ".bdf");
            fs::path operand = game / font_file_name(font.number);
            // The files one and one.bdf are written again for each font, so the comparisons have
            // to come before the next round.
            ASSERT_EQ(run_glymmer_binary(dir.path(), {"--extract", "one", operand.string()}).status,
                      0);
            ASSERT_EQ(run_glymmer_binary(dir.path(), {"--bdf", "one.bdf", operand.string()}).status,
                      0);
            EXPECT_TRUE(read_file(dir / "fonts" / name) == read_file(dir / "one")) << name;
            EXPECT_TRUE(read_file(dir / "bdf" / (name + ".bdf")) == read_file(dir / "one.bdf"))
                << name;
            ++written;
        }
        auto names_in = [](const fs::path& folder) {
            std::vector<std::string> names;
            for (const auto& file : fs::directory_iterator(folder)) {
                names.push_back(file.path().filename().string());
            }
            std::sort(names.begin(), names.end());
            return names;
        };
        // The folder's order is unspecified and the listing's need not be alphabetical, so both
        // sides are sorted. Comparing whole lists also finds a file that should not be there.
        std::sort(want_fonts.begin(), want_fonts.end());
        std::sort(want_bdf.begin(), want_bdf.end());
        EXPECT_EQ(names_in(dir / "fonts"), want_fonts);
        EXPECT_EQ(names_in(dir / "bdf"), want_bdf);
    }
    // A floor over all the games together, so that listings that come back empty or far too short
    // can't pass without comparing anything.
    EXPECT_GE(written, 30u);
}

TEST(game_folder, a_font_that_fails_is_named_and_the_rest_are_written) {
    temp_dir dir;
    fs::create_directory(dir / "game");
    fs::create_directory(dir / "out");
    write_game(game_with_a_lost_volume(), dir / "game");
    byte_vector patch = font_file_of(font_resource(4, 12));
    // Font 1605 is not in the map at all; its file in the folder is what makes it part of the
    // game.
    write_file(dir / "game" / "1605.fon", patch);
    write_file(dir / "game" / "font.003", patch);
    // Both actions write into the same folder; the .bdf ending keeps their files apart, so the
    // results can be checked together after the loop.
    for (const char* action : {"--extract", "--bdf"}) {
        SCOPED_TRACE(action);
        program_result run = run_glymmer_binary(dir.path(), {action, "out", "game"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "glymmer: game/resource.003: not found, though the map places "
                           "font.001 there\n");
    }
    EXPECT_TRUE(file_exists(dir / "out" / "font.002"));
    EXPECT_TRUE(read_file(dir / "out" / "1605.fon") == patch);
    EXPECT_TRUE(read_file(dir / "out" / "font.003") == patch);
    EXPECT_TRUE(file_exists(dir / "out" / "font.002.bdf"));
    EXPECT_TRUE(file_exists(dir / "out" / "1605.fon.bdf"));
    // A font that could not be read must not leave an empty or partial file under its name.
    EXPECT_FALSE(file_exists(dir / "out" / "font.001"));

    program_result no_folder = run_glymmer_binary(dir.path(), {"--extract", "missing", "game"});
    EXPECT_EQ(no_folder.status, 1);
    EXPECT_NE(no_folder.err.find("missing: not a folder"), std::string::npos) << no_folder.err;
}

} // namespace
