// A game's fonts through the whole program: found behind DIR/font.N, listed
// and extracted, patch files before the archive, names in any case, and
// damaged archives refused with one message. Games are built in code where a
// case needs bytes of its own, and read from the real games beside the
// project where they show that real archives come out right.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>
#include <map>
#include <sstream>

#include "archive/font_names.h"
#include "archive/game.h"
#include "convert/sci_font.h"
#include "fuzz/archive_checks.h"
#include "sheet_support.h"
#include "support/game_builder.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The listing's first line, with its newline. Tests that compare standard output whole put this in
// front of their rows, so a change to a column title must be made here as well.
const char list_header[] = "font chars height bytes source\n";

// Splits at newlines and drops them. Text ending in a newline gives no empty last entry, a blank
// line in the middle counts as an entry, and empty text gives no lines, so a check for exactly one
// line also fails on silence.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A small SCI0 game: font 1 packed with LZW, font 2 stored, and a Huffman
// picture between them, all in resource.001.
std::vector<built_resource> small_game_resources() {
    // Each row gives type, number, packing method, unpacked bytes and volume. The order matters to
    // callers: the damage test takes entries 0 and 2 of the built game as fonts 1 and 2, and other
    // tests use element 0 as font 1.
    return {
        {font_type, 1, 1, font_resource(1, 9), 1},
        {1, 3, 2, stepped_bytes(300, 7, 3), 1},
        {font_type, 2, 0, font_resource(2, 12), 1},
    };
}

// The interpreter loads font.NNN (three digits) and N.fon, in games of every
// version; any other name is no patch file, and the listing says so.
TEST(game_fonts, patch_files_go_by_the_interpreters_names_only) {
    temp_dir dir;
    std::vector<built_resource> resources = small_game_resources();
    write_game(build_game(map_sci0, resources), dir.path());
    // Seed and height differ from font to font, so a listed height tells which source was read:
    // font 1 has height 9 in the archive and 11 in 1.fon, font 2 has 12 in the archive and 15 in
    // FONT.002.
    byte_vector patch = font_file_of(font_resource(7, 15));
    byte_vector fon = font_file_of(font_resource(3, 11));
    byte_vector seven = font_file_of(font_resource(8, 6, 200));
    byte_vector large = font_file_of(font_resource(9, 5, 256));
    write_file(dir / "FONT.002", patch);
    write_file(dir / "1.fon", fon);
    write_file(dir / "07.FON", seven);
    write_file(dir / "1005.fon", large);
    // These hold the bytes of a good font, so only their names can be the reason they are ignored:
    // one digit, four digits twice, and no number at all.
    for (const char* ignored : {"font.5", "font.0007", "font.1005", "arial.fon"}) {
        write_file(dir / ignored, patch);
    }

    program_result list = run_glymmer_binary(dir.path(), {"--list", "."});
    EXPECT_EQ(list.status, 0) << list.err;
    // Rows are ordered by font number, not by file name. A patch row gives the size of the patch
    // file itself, and "hides" appears only where the archive has a font of the same number, here
    // 1 and 2 but not 7 or 1005.
    EXPECT_EQ(list.out, std::string(list_header) + "font.001 128 11 " + std::to_string(fon.size()) +
                            " patch 1.fon hides resource.001\n" + "font.002 128 15 " +
                            std::to_string(patch.size()) + " patch FONT.002 hides resource.001\n" +
                            "font.007 200 6 " + std::to_string(seven.size()) + " patch 07.FON\n" +
                            "font.1005 256 5 " + std::to_string(large.size()) +
                            " patch 1005.fon\n");
    // Warnings come in byte order of the file names, so font.0007 stands before font.5. The advice
    // for 1005 offers only N.fon, because that number does not fit the three digits of font.NNN.
    EXPECT_EQ(list.err,
              "glymmer: warning: ./arial.fon: a file the interpreter ignores; it loads fonts from "
              "font.NNN and N.fon\n"
              "glymmer: warning: ./font.0007: a file the interpreter ignores; font 7 is loaded "
              "from font.007 or 7.fon\n"
              "glymmer: warning: ./font.1005: a file the interpreter ignores; font 1005 is loaded "
              "from 1005.fon\n"
              "glymmer: warning: ./font.5: a file the interpreter ignores; font 5 is loaded from "
              "font.005 or 5.fon\n");

    struct read_case {
        int number;
        byte_vector want;
    };
    // The same choice of file must hold when a font is read directly and not through the listing,
    // so the bytes are compared with those of the patch that should win.
    const read_case cases[] = {{1, fon}, {2, patch}, {7, seven}, {1005, large}};
    for (const read_case& c : cases) {
        SCOPED_TRACE("font " + std::to_string(c.number));
        game_font font = read_game_font(dir.path().string(), c.number);
        ASSERT_EQ(font.search, game_font_found) << font.problem;
        EXPECT_TRUE(font.bytes == c.want);
    }
    // The file font.5 is present but ignored, and the archive has no font 5, so the result is
    // absence and not a failure to read.
    EXPECT_EQ(read_game_font(dir.path().string(), 5).search, game_font_absent);
}

// Two patch files of one font: both are named, and the one taken is N.fon
// before font.NNN, else the first name in byte order.
TEST(game_fonts, two_patch_files_of_one_font_are_named) {
    // One folder's patch files in the order they are written, the file that must win, and the text
    // of the warning after its "warning: .: " prefix.
    struct doubled_case {
        const char* name;
        std::vector<const char*> files;
        const char* taken;
        const char* note;
    };
    // The winner is written last in each row, so taking the first file created would fail.
    // Upper-case letters sort before lower-case ones, hence FONT.000 before font.000. The file
    // system must tell case apart, or the second write would replace the first.
    const doubled_case cases[] = {
        {"two cases",
         {"font.000", "FONT.000"},
         "FONT.000",
         "font 0 has 2 patch files, FONT.000 and font.000; the interpreter takes FONT.000; keep "
         "one"},
        {"font.NNN and N.fon",
         {"FONT.000", "0.fon"},
         "0.fon",
         "font 0 has 2 patch files, 0.fon and FONT.000; the interpreter takes 0.fon; keep one"},
        {"three",
         {"FONT.000", "font.000", "000.FON"},
         "000.FON",
         "font 0 has 3 patch files, 000.FON, FONT.000 and font.000; the interpreter takes "
         "000.FON; keep one"},
    };
    for (const doubled_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        std::map<std::string, byte_vector> written;
        int seed = 1;
        for (const char* file : c.files) {
            // Each file gets its own seed and height, 9, 10 and 11 in turn, so the bytes show
            // which one was read. The map is keyed by std::string, so looking up the taken name
            // compares text and not pointers.
            written[file] = font_file_of(font_resource(seed, 8 + seed));
            ++seed;
            write_file(dir / file, written[file]);
        }
        program_result list = run_glymmer_binary(dir.path(), {"--list", "."});
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_EQ(list.err, std::string("glymmer: warning: .: ") + c.note + "\n");
        // The space before "patch" and the newline after the name pin the whole end of the row:
        // the name must match exactly, and no "hides" may follow, since these folders have no
        // archive.
        EXPECT_NE(list.out.find(std::string(" patch ") + c.taken + "\n"), std::string::npos)
            << list.out;
        game_font font = read_game_font(dir.path().string(), 0);
        ASSERT_EQ(font.search, game_font_found) << font.problem;
        EXPECT_TRUE(font.bytes == written[c.taken]);
    }
}

// The listing unpacks a font only as far as its first bytes: from the start
// of its stream, or from the whole stream when the start makes too few.
TEST(game_fonts, the_listing_reads_count_and_height_from_every_method) {
    // Three shapes for the listing to read: a common LZW font, a Huffman font of 255 characters,
    // and a font of a single character whose stream is given a long empty start below.
    byte_vector lzw_font = font_resource(1, 9);
    byte_vector huffman_font = font_resource(2, 14, 255);
    byte_vector late_font = font_resource(3, 17, 1);
    // Eight reset codes of 9 bits fill 9 bytes; 1,800 bytes of them come
    // before the stream's first byte.
    byte_vector late;
    for (int i = 0; i < 200; ++i) {
        // Eight codes of 9 bits are 72 bits, exactly 9 bytes, so the group can be repeated and the
        // real stream can follow on a byte boundary. The 200 groups give the 1,800 bytes.
        const std::uint8_t eight_resets[] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
        late.insert(late.end(), eight_resets, eight_resets + 9);
    }
    byte_vector stream = encode_lzw_for_test(late_font.data(), late_font.size(), false);
    late.insert(late.end(), stream.begin(), stream.end());
    temp_dir dir;
    // In the last argument, 2 is a position in the resource list counted from 0, so the third
    // resource, font 3, gets the prepared stream in place of the one the builder would make.
    write_game(build_game(map_sci0,
                          {{font_type, 1, 1, lzw_font, 1},
                           {font_type, 2, 2, huffman_font, 1},
                           {font_type, 3, 1, late_font, 1}},
                          {{2, late}}),
               dir.path());
    program_result list = run_glymmer_binary(dir.path(), {"--list", "."});
    EXPECT_EQ(list.status, 0) << list.err;
    // For an archive font the bytes column is the size of the file that extraction would write,
    // not the packed size. That file is two bytes longer than the unpacked resource, hence the 2
    // added here and in the other archive rows.
    EXPECT_EQ(list.out, std::string(list_header) + "font.001 128 9 " +
                            std::to_string(2 + lzw_font.size()) + " resource.001 LZW\n" +
                            "font.002 255 14 " + std::to_string(2 + huffman_font.size()) +
                            " resource.001 Huffman\n" + "font.003 1 17 " +
                            std::to_string(2 + late_font.size()) + " resource.001 LZW\n");
    // The listing needs only the first bytes of a font, so a right row does not prove that the
    // rest unpacks. Reading fonts 2 and 3 whole covers the remainder of the Huffman stream and of
    // the delayed LZW stream.
    for (int number : {2, 3}) {
        game_font font = read_game_font(dir.path().string(), number);
        ASSERT_EQ(font.search, game_font_found) << font.problem;
        EXPECT_TRUE(font.bytes == font_file_of(number == 2 ? huffman_font : late_font));
    }
}

TEST(game_fonts, names_in_any_case_are_found) {
    temp_dir dir;
    fs::create_directory(dir / "GAME");
    std::vector<built_resource> resources = small_game_resources();
    // The final true writes the game's files with upper-case names, which is why the row below
    // must say RESOURCE.001: the listing shows the name as it is on disk.
    write_game(build_game(map_sci0, resources), dir / "GAME", true);
    program_result list = run_glymmer_binary(dir.path(), {"--list=GAME"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("font.001 128 9 "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(" RESOURCE.001 LZW\n"), std::string::npos) << list.out;

    // None of these names is a file, so each must lead to font 1 in the archive. A font named by
    // the user may have any number of digits, as Font.1 and font.0001 show, while a patch file
    // needs exactly three after "font.".
    for (const char* name : {"GAME/font.001", "GAME/FONT.001", "GAME/Font.1", "./GAME/font.0001"}) {
        SCOPED_TRACE(name);
        program_result extract = run_glymmer_binary(dir.path(), {"--extract", "out.fnt", name});
        EXPECT_EQ(extract.status, 0) << extract.err;
        EXPECT_TRUE(read_file(dir / "out.fnt") == font_file_of(resources[0].plain));
        // Without this, a later run that wrote nothing could pass on the file left by the run
        // before it.
        fs::remove(dir / "out.fnt");
    }
}

// A folder with no resource.map still counts as a game when it holds patch files. Standard output
// is compared whole, so notes.txt must leave no row.
TEST(game_fonts, a_folder_of_patch_files_without_a_map_lists_them) {
    temp_dir dir;
    byte_vector three = font_file_of(font_resource(3, 11));
    byte_vector seven = font_file_of(font_resource(4, 10, 256));
    write_file(dir / "font.003", three);
    write_file(dir / "7.FON", seven);
    write_file(dir / "notes.txt", {'h', 'i'});
    program_result list = run_glymmer_binary(dir.path(), {"--list", "."});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, std::string(list_header) + "font.003 128 11 " +
                            std::to_string(three.size()) + " patch font.003\n" +
                            "font.007 256 10 " + std::to_string(seven.size()) + " patch 7.FON\n");

    // There is no file called font.7. The name stands for font number 7, which 7.FON supplies, and
    // extraction must give that patch back byte for byte.
    program_result extract = run_glymmer_binary(dir.path(), {"--extract", "x.fnt", "font.7"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_TRUE(read_file(dir / "x.fnt") == seven);

    // With neither a map nor a patch file there is nothing to list, and that is an error with
    // status 1, not an empty listing.
    temp_dir empty;
    program_result none = run_glymmer_binary(empty.path(), {"--list", "."});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no resource.map and no font files"), std::string::npos) << none.err;
}

// A game's files are read only when they are regular files: a FIFO among
// them would otherwise wait for a writer for ever. A font the user names may
// be a pipe, as it may for the sheet.
TEST(game_fonts, pipes_are_refused_among_game_files_and_read_as_a_named_font) {
    temp_dir dir;
    // Nothing ever writes to this pipe, so the program has to refuse it by its file type before
    // opening it for reading, which would block.
    ASSERT_EQ(mkfifo((dir / "resource.map").c_str(), 0600), 0);
    program_result list = run_glymmer_binary(dir.path(), {"--list", "."}, "", 20);
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.err, "glymmer: ./resource.map: not a regular file\n");

    temp_dir other;
    ASSERT_EQ(mkfifo((other / "pipe").c_str(), 0600), 0);
    byte_vector font = font_file_of(font_resource(5, 7, 300));
    // The program and the writer must run at the same time, since each waits for the other to open
    // the pipe. A deferred launch would start the program only at get(), after the write below had
    // already blocked for ever.
    auto extract = std::async(std::launch::async, [&] {
        return run_glymmer_binary(other.path(), {"--extract", "out.fnt", "pipe"}, "", 20);
    });
    // Opening the pipe for writing waits for the program to open it.
    write_file(other / "pipe", font);
    program_result result = extract.get();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(read_file(other / "out.fnt") == font);
}

TEST(game_fonts, sci11_games_take_n_fon_patches) {
    temp_dir dir;
    // Both fonts are in volume 0, hence resource.000. Font 4 is there to be hidden by 4.fon, while
    // 1605 stays in the archive and shows that a four-digit number is listed and extracted.
    std::vector<built_resource> resources = {
        {font_type, 4, 0, font_resource(5, 8, 256), 0},
        {font_type, 1605, 0, font_resource(6, 9, 256), 0},
    };
    write_game(build_game(map_sci11, resources), dir.path());
    byte_vector patch = font_file_of(font_resource(9, 13, 256));
    write_file(dir / "4.fon", patch);
    program_result list = run_glymmer_binary(dir.path(), {"--list", "."});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, std::string(list_header) + "font.004 256 13 " +
                            std::to_string(patch.size()) + " patch 4.fon hides resource.000\n" +
                            "font.1605 256 9 " + std::to_string(2 + resources[1].plain.size()) +
                            " resource.000 stored\n");
    // DIR/N.fon that names no file names the game's font, as DIR/font.N does.
    for (const char* name : {"1605.fon", "font.1605"}) {
        SCOPED_TRACE(name);
        program_result extract = run_glymmer_binary(dir.path(), {"--extract", "x.fnt", name});
        EXPECT_EQ(extract.status, 0) << extract.err;
        EXPECT_TRUE(read_file(dir / "x.fnt") == font_file_of(resources[1].plain));
    }
}

// The sheet of a game's font is the sheet of its extracted file: a font of
// 128 characters converts and shows, a larger one gets the check's message.
TEST(game_fonts, a_game_font_shows_as_its_file_does) {
    temp_dir dir;
    // One font on each side of the limit: font 1 has 128 characters, which the sheet accepts, and
    // font 2 has 256, which it refuses.
    std::vector<built_resource> resources = {{font_type, 1, 1, font_resource(1, 9), 1},
                                             {font_type, 2, 0, font_resource(2, 8, 256), 1}};
    write_game(build_game(map_sci0, resources), dir.path());
    program_result shown = run_glymmer_binary(dir.path(), {"font.001"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, glymmer_banner);
    // The expected text is worked out from the bytes of the extracted file under the same argument
    // name, so anything that differs between the two ways in shows up here.
    EXPECT_EQ(shown.err, headless_sheet_stderr("font.001", font_file_of(resources[0].plain)));
    EXPECT_TRUE(file_exists(dir / "temp.wfn"));

    // The refusal goes to standard output after the banner, as does the message for a missing font
    // below, while damaged archives report on standard error. The temp.wfn of the first run is
    // still in the folder, so it proves nothing about these runs.
    program_result large = run_glymmer_binary(dir.path(), {"font.002"});
    EXPECT_EQ(large.status, 1);
    EXPECT_EQ(large.out,
              std::string(glymmer_banner) + "Wrong font type (only 128-char fonts supported)\n");

    program_result missing = run_glymmer_binary(dir.path(), {"font.003"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, std::string(glymmer_banner) + "input file 'font.003' not found\n");
}

// Damage that a game's archive can have, each through the real program:
// the sheet, the listing and the extraction all stop with one message on
// standard error that names the file and what is wrong, and status 1.
TEST(game_fonts, damaged_archives_get_one_message_and_status_1) {
    // Entries keep the order of the resource list, so 0 is font 1, 1 is the picture and 2 is font
    // 2. The offsets point at each resource's header in volume 1.
    built_game base = build_game(map_sci0, small_game_resources());
    std::uint32_t font1_at = base.entries[0].offset;
    std::uint32_t font2_at = base.entries[2].offset;
    // The map is kept as finished bytes beside the entries, so changing an entry has no effect
    // until the map is written again. The game is taken by value, which leaves the shared base
    // whole for the next case.
    auto remap = [](built_game game) {
        game.map = write_map_for_test(game.layout, game.entries);
        return game;
    };
    // Overwrites one little-endian word of resource.001 in a copy of the game. The cases below
    // count from the start of a header: packed size at 2, unpacked size at 4, method at 6, and the
    // first packed bytes at 8.
    auto set_word = [](built_game game, std::size_t at, std::uint16_t value) {
        put_le16(game.volumes[1], at, value);
        return game;
    };
    // One damaged game with the file its message must name and a piece of the expected wording.
    // The defaults suit damage to font 1 that all three commands notice.
    struct damage_case {
        const char* name;
        built_game game;
        const char* file;
        const char* problem;
        // Seen only once the whole stream is unpacked, which the listing
        // does not do: it unpacks no more than a font's first bytes.
        bool whole_stream = false;
        const char* font = "font.001";
    };
    std::vector<damage_case> cases;
    {
        built_game cut = base;
        // An SCI0 map entry is six bytes, so taking off three leaves the map ending inside an
        // entry.
        cut.map.resize(cut.map.size() - 3);
        cases.push_back({"cut map", cut, "resource.map", "cut short"});
    }
    {
        built_game past = base;
        past.entries[0].offset = static_cast<std::uint32_t>(past.volumes[1].size() + 100);
        cases.push_back({"offset past the end", remap(past), "resource.001", "past the end"});
    }
    {
        built_game other = base;
        // The offset is valid and leads to a whole resource, so only comparing the number in the
        // header with the one in the map can reveal the mismatch.
        other.entries[0].offset = font2_at;
        cases.push_back(
            {"offset of another resource", remap(other), "resource.001", "header is of font.002"});
    }
    {
        built_game lost = base;
        // The builder made no volume 3, so the message must name resource.003, the file the map
        // asks for, and not the map.
        lost.entries[0].volume = 3;
        cases.push_back({"volume missing", remap(lost), "resource.003", "not found"});
    }
    // The word becomes 65,520, far more than the bytes left in this small volume after the header.
    cases.push_back({"packed size larger than the file", set_word(base, font1_at + 2, 0xFFF0),
                     "resource.001", "follow it"});
    std::uint16_t unpacked = static_cast<std::uint16_t>(small_game_resources()[0].plain.size());
    // Off by one in each direction: with one byte too many declared the stream ends early, and
    // with one too few it still has a byte to give. Neither shows until unpacking reaches the end,
    // so both set whole_stream.
    cases.push_back({"unpacked size too large", set_word(base, font1_at + 4, unpacked + 1),
                     "resource.001", "unpacks to only", true});
    cases.push_back({"unpacked size too small", set_word(base, font1_at + 4, unpacked - 1),
                     "resource.001", "unpacks to more than", true});
    cases.push_back(
        {"unknown method", set_word(base, font1_at + 6, 3), "resource.001", "method 3"});
    // A stored resource must have equal packed and unpacked sizes, and changing one of them to 17
    // breaks that. Font 2 is the stored one, so this case names it; the false is spelled out only
    // to reach that last field.
    cases.push_back({"stored with two sizes", set_word(base, font2_at + 4, 17), "resource.001",
                     "stored, but", false, "font.002"});
    // The word covers the first 9-bit code of the stream and makes it 511. No entry of that number
    // can exist before a single code has been read, so even the listing's short unpacking meets
    // the damage.
    cases.push_back({"a code the LZW table does not have yet", set_word(base, font1_at + 8, 0x1FF),
                     "resource.001", "LZW stream is damaged"});
    {
        // Method numbers depend on the game's version: 2 is Huffman in the SCI0 games above but
        // COMP3 here. The archive is well formed, and the refusal is about the method alone.
        std::vector<built_resource> comp3 = {{font_type, 1, 2, font_resource(1, 9), 0}};
        cases.push_back(
            {"COMP3 in an SCI1.0 game", build_game(map_sci10, comp3), "resource.000", "COMP3"});
    }

    struct run_case {
        std::string name;
        fs::path dir;
        std::vector<std::string> args;
        std::string file;
        std::string problem;
    };
    // The folders must last until the checks at the end of the test, which look inside them after
    // the programs have finished.
    std::vector<std::unique_ptr<temp_dir>> dirs;
    std::vector<run_case> runs;
    for (const damage_case& c : cases) {
        // The three ways to reach a font: sheet, listing and extraction. Eleven cases make 33
        // runs, less the two listings skipped for whole_stream, so 31.
        const std::vector<std::string> commands[] = {
            {c.font}, {"--list", "."}, {"--extract", "out.fnt", c.font}};
        for (const std::vector<std::string>& args : commands) {
            if (c.whole_stream && args[0] == "--list") {
                continue;
            }
            // A folder each, so that no run sees another's files.
            dirs.push_back(std::make_unique<temp_dir>());
            fs::path dir = dirs.back()->path();
            write_game(c.game, dir);
            runs.push_back({std::string(c.name) + ", " + args[0], dir, args, c.file, c.problem});
        }
    }
    // The runs are independent programs: they go side by side.
    std::vector<std::future<program_result>> results;
    // The lambda holds a reference into runs, so that vector must be complete before this loop:
    // growing it later would move the elements under running threads. Futures from std::async wait
    // when destroyed, and results is destroyed before runs, so leaving the test early is covered
    // too.
    for (const run_case& run : runs) {
        results.push_back(std::async(
            std::launch::async, [&run] { return run_glymmer_binary(run.dir, run.args, "", 60); }));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const run_case& run = runs[i];
        SCOPED_TRACE(run.name);
        program_result result = results[i].get();
        EXPECT_EQ(result.status, 1);
        std::vector<std::string> lines = lines_of(result.err);
        ASSERT_EQ(lines.size(), 1u) << result.err;
        // rfind with position 0 can match only at the start of the line, so this tests for a
        // prefix.
        EXPECT_EQ(lines[0].rfind("glymmer: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(run.file), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(run.problem), std::string::npos) << lines[0];
        // A refused font must leave neither an extracted file nor a converted one behind, not even
        // a partial one.
        EXPECT_FALSE(file_exists(run.dir / "out.fnt"));
        EXPECT_FALSE(file_exists(run.dir / "temp.wfn"));
    }
}

fs::path games_dir() {
    return source_dir() / ".." / "shared" / "games";
}

// With no games folder the error_code form of the iterator yields nothing instead of throwing, and
// callers skip on the empty result. Sorting gives a fixed order, which directory iteration does
// not. The folder of extracted fonts lies here too, so it is treated as a game made only of patch
// files.
std::vector<fs::path> game_folders() {
    std::vector<fs::path> games;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(games_dir(), error)) {
        if (entry.is_directory()) {
            games.push_back(entry.path());
        }
    }
    std::sort(games.begin(), games.end());
    return games;
}

TEST(game_fonts, every_kq4_font_equals_its_extracted_file) {
    fs::path extracted = games_dir() / "kq4-tbor-extracted";
    std::error_code error;
    if (!fs::is_directory(extracted, error)) {
        GTEST_SKIP() << "no games beside the project";
    }
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(extracted, error)) {
        std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        // Takes the number after the first dot, so font.004 gives 4. std::stoi throws when no
        // digits follow, so the folder may hold only files named in this way.
        int number = std::stoi(name.substr(name.find('.') + 1));
        game_font font = read_game_font((games_dir() / "kq4-tbor").string(), number);
        ASSERT_EQ(font.search, game_font_found) << font.problem;
        EXPECT_TRUE(font.bytes == read_file(entry.path()));
        ++compared;
    }
    // An exact count, because an empty or partly filled folder would otherwise pass with little or
    // nothing compared.
    EXPECT_EQ(compared, 7);
}

struct listed_line {
    std::string name;
    int chars = 0;
    int height = 0;
    std::size_t bytes = 0;
    std::string source;
};

// Skips the header row and reads four fields split by spaces; what is left becomes the source,
// with its leading space. Empty output gives an empty vector.
std::vector<listed_line> parse_listing(const std::string& out) {
    std::vector<listed_line> fonts;
    std::vector<std::string> lines = lines_of(out);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        listed_line font;
        fields >> font.name >> font.chars >> font.height >> font.bytes;
        std::getline(fields, font.source);
        fonts.push_back(font);
    }
    return fonts;
}

// Every font of every game lists, and extracts to a file whose own header
// and size say what the listing said; the kq4 fonts are those an extraction
// tool saved. Each also goes out as BDF straight from the game and comes back
// byte for byte, fonts of 128, 226 and 256 characters alike.
TEST(game_fonts, every_font_of_every_game_lists_extracts_and_round_trips_through_bdf) {
    std::vector<fs::path> games = game_folders();
    if (games.empty()) {
        GTEST_SKIP() << "no games beside the project";
    }
    struct font_runs {
        program_result extract;
        program_result bdf;
        program_result back;
    };
    temp_dir out;
    std::size_t fonts_seen = 0;
    for (const fs::path& game : games) {
        std::string game_name = game.filename().string();
        SCOPED_TRACE(game_name);
        program_result list = run_glymmer_binary(out.path(), {"--list", game.string()});
        ASSERT_EQ(list.status, 0) << list.err;
        // at(0) throws when the listing is empty, where operator[] would be undefined. The newline
        // is put back because lines_of removed it.
        ASSERT_EQ(lines_of(list.out).at(0) + "\n", list_header);
        std::vector<listed_line> fonts = parse_listing(list.out);
        EXPECT_GE(fonts.size(), 4u);
        std::vector<std::future<font_runs>> runs;
        for (const listed_line& font : fonts) {
            std::string file = game_name + "_" + font.name;
            std::string font_path = (game / font.name).string();
            // The name and path are copied because they belong to one pass of the loop, which ends
            // while the thread runs. Within a thread the order is fixed, as --from-bdf reads what
            // --bdf wrote. Threads share one output folder, and the game and font in each file
            // name keep them apart.
            runs.push_back(std::async(std::launch::async, [&, file, font_path] {
                font_runs done;
                done.extract = run_glymmer_binary(out.path(), {"--extract", file, font_path});
                done.bdf = run_glymmer_binary(out.path(), {"--bdf", file + ".bdf", font_path});
                done.back =
                    run_glymmer_binary(out.path(), {"--from-bdf", file + ".bdf", file + ".back"});
                return done;
            }));
        }
        for (std::size_t i = 0; i < fonts.size(); ++i) {
            const listed_line& font = fonts[i];
            SCOPED_TRACE(font.name);
            font_runs done = runs[i].get();
            ASSERT_EQ(done.extract.status, 0) << done.extract.err;
            std::string file = game_name + "_" + font.name;
            byte_vector bytes = read_file(out / file);
            sci_font value;
            // Only a bad marker stops the test. Games also hold fonts with more than 128
            // characters, and their count and height must be compared as well, so a plain success
            // is not demanded.
            ASSERT_NE(read_sci_font(bytes.data(), bytes.size(), &value), sci_read_bad_marker);
            EXPECT_EQ(value.char_count, font.chars);
            EXPECT_EQ(value.line_height, font.height);
            EXPECT_EQ(bytes.size(), font.bytes);
            fs::path saved = games_dir() / "kq4-tbor-extracted" / font.name;
            if (game_name == "kq4-tbor") {
                EXPECT_TRUE(bytes == read_file(saved));
            }
            EXPECT_EQ(done.bdf.status, 0) << done.bdf.err;
            EXPECT_EQ(done.back.status, 0) << done.back.err;
            EXPECT_TRUE(read_file(out / (file + ".back")) == bytes)
                << "the font did not come back from BDF byte for byte";
            ++fonts_seen;
        }
    }
    // A floor over all games, so that a listing or parser that lost rows could not pass by
    // checking fewer fonts.
    EXPECT_GE(fonts_seen, 30u);
}

// glymmer GAME/font.N draws exactly the frame that the extracted file draws,
// the title included: both runs name the font game/font.N, once behind a
// link to the real game's folder, once as a file in a folder of its own.
TEST(game_fonts, every_game_font_shows_the_frame_of_its_extracted_file) {
    std::vector<fs::path> games = game_folders();
    if (games.empty()) {
        GTEST_SKIP() << "no games beside the project";
    }
    std::size_t sheets = 0;
    for (const fs::path& game : games) {
        game_listing listing;
        ASSERT_EQ(list_game_fonts(game.string(), &listing), "");
        EXPECT_TRUE(listing.failures.empty());
        for (const listed_font& listed : listing.fonts) {
            std::string name = font_file_name(listed.number);
            SCOPED_TRACE(game.filename().string() + "/" + name);
            game_font font = read_game_font(game.string(), listed.number);
            ASSERT_EQ(font.search, game_font_found) << font.problem;

            temp_dir linked;
            // The link gives the real game's folder the same relative name, game, as the folder
            // with the lone file, so the argument and the title drawn from it are equal in both
            // runs.
            fs::create_directory_symlink(game, linked / "game");
            temp_dir alone;
            fs::create_directory(alone / "game");
            write_file(alone / "game" / name, font.bytes);

            // The sheet upper-cases its argument in place for the title, so
            // each run gets a fresh copy.
            auto run_in = [&name](const fs::path& dir, int& status) {
                std::string program = "glymmer";
                std::string argument = "game/" + name;
                char* argv[] = {program.data(), argument.data(), nullptr};
                return run_headless_in(dir, [&] { status = run_glymmer(2, argv); });
            };
            // Starting at -1 exposes a run that never set its status: two such values would equal
            // each other, but would fail the checks for 0 or 1 below.
            int linked_status = -1;
            int alone_status = -1;
            byte_vector from_game = run_in(linked.path(), linked_status);
            byte_vector from_file = run_in(alone.path(), alone_status);
            EXPECT_EQ(linked_status, alone_status);
            EXPECT_EQ(first_difference(from_game, from_file), "");
            sci_font value;
            ASSERT_NE(read_sci_font(font.bytes.data(), font.bytes.size(), &value),
                      sci_read_bad_marker);
            if (value.char_count == 128) {
                EXPECT_EQ(linked_status, 0);
                // Two blank frames would also be equal, so a font that can be shown must have left
                // a fair amount of ink. Only these fonts count towards the total of sheets at the
                // end.
                EXPECT_GT(count_ink(from_game), 500u);
                ++sheets;
            } else {
                EXPECT_EQ(linked_status, 1);
            }
        }
    }
    EXPECT_GE(sheets, 25u);
}

} // namespace
