// Writes the starting inputs of the fuzz targets: small SCI fonts built here,
// each chosen to sit at one edge of the formats; for the drawing target WGT
// images of those fonts and of every font file in the folders given on the
// command line, each behind a few drawing programs; and for the query target
// terminal answers, whole, cut off and among garbage; for the DCL target
// streams of those fonts and of text, in each literal mode and window.
//
//   make_seeds OUT_DIR [FONT_DIR...]
//
// OUT_DIR gets convert/, draw/, sheet/, query/; for the archive targets
// archive_map/ (maps of each layout), lzw/ and huffman/ (streams packed by the
// test encoders), game/ (a map and its volume) and dcl/; and bdf/, with each
// font that reads as one of 1 to 256 characters written as BDF, and small BDF
// fonts at the edges of what SCI can hold. Nothing here is kept in the source
// tree: the fonts beside the project are read where they lie.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bdf/bdf_write.h"
#include "convert/sci_font.h"
#include "fuzz/archive_checks.h"
#include "fuzz/fuzz_checks.h"
#include "support/dcl_encoder.h"

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

namespace {

struct seed_glyph {
    int width;
    int height;
};

void put_word(bytes& data, std::size_t at, unsigned value) {
    if (data.size() < at + 2) {
        data.resize(at + 2);
    }
    data[at] = static_cast<std::uint8_t>(value & 0xFF);
    data[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// An SCI font whose glyph of code c has the size that shape(c) gives, its rows
// filled with bytes that differ from row to row.
template <typename Shape> bytes build_sci_font(Shape shape) {
    bytes data(8 + 256, 0);
    data[0] = 0x87;
    put_word(data, 4, 128);
    for (int code = 0; code < 128; ++code) {
        seed_glyph glyph = shape(code);
        put_word(data, 8 + 2 * code, static_cast<unsigned>(data.size() - 2));
        data.push_back(static_cast<std::uint8_t>(glyph.width));
        data.push_back(static_cast<std::uint8_t>(glyph.height));
        std::size_t rows =
            glyph.width > 0 ? std::size_t(glyph.height) * ((glyph.width + 7) / 8) : 0;
        for (std::size_t i = 0; i < rows; ++i) {
            data.push_back(static_cast<std::uint8_t>(0xA5 ^ (i * 29 + code)));
        }
    }
    return data;
}

std::vector<std::pair<std::string, bytes>> built_fonts() {
    std::vector<std::pair<std::string, bytes>> fonts;
    fonts.emplace_back("small", build_sci_font([](int code) {
                           return seed_glyph{code % 11, code % 13};
                       }));
    fonts.emplace_back("wide", build_sci_font([](int code) {
                           const int widths[] = {0, 1, 8, 9, 64, 65, 72, 73, 200, 255};
                           return seed_glyph{widths[code % 10], 1 + code % 4};
                       }));
    fonts.emplace_back("tall", build_sci_font([](int code) {
                           return seed_glyph{1 + code % 8, code == 65 ? 200 : 9};
                       }));
    // Every glyph 255 by 255: far too large for 16-bit offsets.
    // One glyph shared by all codes keeps the input small.
    bytes huge = build_sci_font([](int code) { return seed_glyph{code == 0 ? 255 : 0, 255}; });
    for (int code = 1; code < 128; ++code) {
        put_word(huge, 8 + 2 * code, 8 + 256 - 2);
    }
    fonts.emplace_back("huge", huge);

    bytes wrapped = build_sci_font([](int code) { return seed_glyph{code % 9, 3}; });
    put_word(wrapped, 8 + 2 * 1, 0xFFFE); // the glyph is the header itself
    put_word(wrapped, 8 + 2 * 2, 0xFFFF);
    put_word(wrapped, 8 + 2 * 3, 0x8000); // past the end
    put_word(wrapped, 8 + 2 * 4, 0x7FFE);
    put_word(wrapped, 8 + 2 * 5, 2);                                         // into the table
    put_word(wrapped, 8 + 2 * 6, static_cast<unsigned>(wrapped.size() - 3)); // size cut
    fonts.emplace_back("offsets", wrapped);

    bytes cut = build_sci_font([](int code) { return seed_glyph{8, code % 5}; });
    cut.resize(100); // the table itself ends early
    fonts.emplace_back("cut_table", cut);
    bytes cut_rows = build_sci_font([](int code) { return seed_glyph{16, code % 7}; });
    cut_rows.resize(cut_rows.size() - 40);
    fonts.emplace_back("cut_rows", cut_rows);

    // Images of exactly the longest size and one byte more: 126 glyphs of
    // 255 by 16 and one 8 wide glyph whose height sets the size.
    for (int extra = 0; extra < 2; ++extra) {
        fonts.emplace_back(extra == 0 ? "longest" : "one_too_long",
                           build_sci_font([extra](int code) {
                               if (code < 126) {
                                   return seed_glyph{255, 16};
                               }
                               return code == 126 ? seed_glyph{8, 235 + extra} : seed_glyph{0, 0};
                           }));
    }

    // Glyphs beyond the first 32 KB, which only an unsigned position reaches.
    bytes far = build_sci_font([](int code) { return seed_glyph{code % 16, 5}; });
    far.resize(0x9000, 0);
    for (int code = 0; code < 128; code += 3) {
        std::size_t at = far.size();
        put_word(far, 8 + 2 * code, static_cast<unsigned>(at - 2));
        far.push_back(static_cast<std::uint8_t>(1 + code % 20));
        far.push_back(3);
        for (int i = 0; i < 9; ++i) {
            far.push_back(static_cast<std::uint8_t>(code + i));
        }
    }
    fonts.emplace_back("far", far);

    fonts.emplace_back("bad_marker", bytes{0x86, 0, 0, 0, 0x80, 0});
    fonts.emplace_back("bad_count", bytes{0x87, 0, 0, 0, 0x00, 0x80, 0, 0});
    return fonts;
}

// Drawing programs that start at the edges: the corners of the screen, the
// ends of the 16-bit range, the ROM shapes and a small clip window.
std::vector<bytes> draw_controls() {
    struct operation {
        int kind;
        int code;
        int x;
        int y;
        std::string text;
    };
    struct program {
        int flags;
        int color;
        int clip[4];
        std::vector<operation> operations;
    };
    const std::vector<operation> edges = {
        {0, 65, 316, 195, ""},     {0, 66, -3, -5, ""},         {1, 0, 10, 20, "Hi%\x7f"},
        {1, 0, 300, -2, "\x80ZQ"}, {0, 127, -32768, 32767, ""}, {0, 300, 0, 0, ""},
        {2, 0, 0, 0, "Ztram\xff"}, {3, 0, 0, 0, "gyqIHGJS"},
    };
    // Codes 7, 8 and 9 of the wide font are 73, 200 and 255 pixels wide,
    // wider than a stride of 9 bytes can hold.
    const std::vector<operation> wide = {
        {0, 7, 3, 3, ""},
        {0, 8, -60, 20, ""},
        {0, 9, 100, 60, ""},
        {0, 19, 280, 100, ""},
        {0, 28, 10, 150, ""},
        {1, 0, -100, 120, "\x07\x08\x09\x11"},
        {2, 0, 0, 0, "\x07\x08\x09"},
        {3, 0, 0, 0, "\x07\x08\x09"},
    };
    const std::vector<program> programs = {
        {0, 15, {0, 0, 0, 0}, edges},     {0, 9, {0, 0, 0, 0}, wide},
        {2, 3, {20, 10, 200, 120}, wide}, {1, 200, {0, 0, 0, 0}, edges},
        {2, 7, {5, 6, 40, 30}, edges},    {3, 1, {100, 50, 20, 10}, edges},
    };
    std::vector<bytes> controls;
    for (const program& p : programs) {
        bytes control(draw_control_bytes, 0);
        control[0] = static_cast<std::uint8_t>(p.flags);
        control[1] = static_cast<std::uint8_t>(p.color);
        for (int i = 0; i < 4; ++i) {
            put_word(control, 2 + 2 * i, static_cast<unsigned>(p.clip[i]));
        }
        control[10] = static_cast<std::uint8_t>(p.operations.size());
        for (std::size_t i = 0; i < p.operations.size(); ++i) {
            const operation& o = p.operations[i];
            std::size_t at = 11 + i * draw_operation_bytes;
            control[at] = static_cast<std::uint8_t>(o.kind);
            put_word(control, at + 1, static_cast<unsigned>(o.code));
            put_word(control, at + 3, static_cast<unsigned>(o.x));
            put_word(control, at + 5, static_cast<unsigned>(o.y));
            control[at + 7] = static_cast<std::uint8_t>(o.text.size());
            for (std::size_t t = 0; t < o.text.size(); ++t) {
                control[at + 8 + t] = static_cast<std::uint8_t>(o.text[t]);
            }
        }
        controls.push_back(control);
    }
    return controls;
}

// Answers to the terminal query as kitty, xterm as a VT340 and tmux give
// them, the same cut off and in other orders, and garbage around them; each
// behind a few cut points.
std::vector<std::pair<std::string, std::string>> terminal_answer_seeds() {
    const std::string kitty = "\x1b_Gi=31;OK\x1b\\\x1b[4;700;900t\x1b[6;20;9t\x1b[?62;c";
    const std::string xterm = "\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;22c";
    std::vector<std::pair<std::string, std::string>> answers = {
        {"kitty", kitty},
        {"xterm", xterm},
        {"tmux", "\x1b[?1;2c"},
        {"reordered",
         "\x1b[6;16;8t\x1b_Gi=31;OK\x1b\\\x1b[?2;0;800;480S\x1b[4;480;640t\x1b[?62;4c"},
        {"kitty_error", "\x1b_Ga=q,i=31;ENOTSUPPORTED:no such thing\x1b\\\x1b[?62;c"},
        {"sixel_refused", "\x1b[?2;3;0S\x1b[?63;4c"},
        {"other_image", "\x1b_Gi=7;OK\x1b\\\x1b[?62;c"},
        {"zeros", "\x1b[4;0;0t\x1b[004;00012;0t\x1b[?0;04c"},
        {"garbage", "ab\x1b[6;20;10tcd\x1bx\x1b]\x07\x1b[Z\x1b[15~\x1bOP\x1b[?64;4c"},
        {"long_number", "\x1b[4;1234567;800t\x1b[?62c"},
        {"many_numbers", "\x1b[?1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;"
                         "24;25;26;27;28;29;30;31;4c"},
    };
    for (const std::string& whole : {kitty, xterm}) {
        for (std::size_t cut : {1, 3, 7, 11, 14, 20, 30}) {
            answers.emplace_back((whole == kitty ? "kitty_cut_" : "xterm_cut_") +
                                     std::to_string(cut),
                                 whole.substr(0, cut));
        }
    }
    std::vector<std::pair<std::string, std::string>> seeds;
    for (const auto& [name, text] : answers) {
        for (std::size_t cut : {std::size_t{0}, text.size() / 3, text.size() / 2 + 1}) {
            std::string seed;
            seed += static_cast<char>(cut & 0xFF);
            seed += static_cast<char>(cut >> 8);
            seeds.emplace_back(name + "_" + std::to_string(cut), seed + text);
        }
    }
    return seeds;
}

// Texts for the decoders, each behind its output size: short, repetitive
// enough for long strings and 12-bit codes, and every byte value.
std::vector<std::pair<std::string, bytes>> plain_texts() {
    std::vector<std::pair<std::string, bytes>> texts;
    std::string words = "abracadabra abracadabra, the cat sat on the mat; ";
    texts.emplace_back("words", bytes(words.begin(), words.end()));
    bytes repeats;
    for (int i = 0; i < 6000; ++i) {
        repeats.push_back(static_cast<std::uint8_t>((i * i / 7) % 23 + 'a'));
    }
    texts.emplace_back("repeats", repeats);
    bytes all;
    for (int i = 0; i < 512; ++i) {
        all.push_back(static_cast<std::uint8_t>(i * 37));
    }
    texts.emplace_back("every_byte", all);
    texts.emplace_back("one_byte", bytes{0x41});
    texts.emplace_back("empty", bytes{});
    return texts;
}

bytes with_size(std::size_t out_size, const bytes& stream) {
    bytes seed = {static_cast<std::uint8_t>(out_size & 0xFF),
                  static_cast<std::uint8_t>(out_size >> 8)};
    seed.insert(seed.end(), stream.begin(), stream.end());
    return seed;
}

// Streams packed by the test encoders, with their right size, one byte short
// and one over; and maps of each layout, whole and cut.
std::vector<std::pair<std::string, bytes>> archive_seeds() {
    std::vector<std::pair<std::string, bytes>> seeds;
    for (const auto& [name, text] : plain_texts()) {
        const std::pair<const char*, bytes> streams[] = {
            {"lzw", encode_lzw_for_test(text.data(), text.size(), false)},
            {"lzw", encode_lzw_for_test(text.data(), text.size(), true)},
            {"huffman", encode_huffman_for_test(text.data(), text.size())},
        };
        int kind = 0;
        for (const auto& [target, stream] : streams) {
            std::string base = std::string(target) + "/" + name + "_" + std::to_string(kind++);
            seeds.emplace_back(base, with_size(text.size(), stream));
            seeds.emplace_back(base + "_over", with_size(text.size() + 1, stream));
            if (!text.empty()) {
                seeds.emplace_back(base + "_short", with_size(text.size() - 1, stream));
            }
        }
    }
    const std::vector<map_entry> entries = {
        {7, 0, 1, 0}, {7, 1, 1, 0x400}, {0, 5, 1, 0x1000}, {1, 600, 2, 0x2FFFE}, {3, 999, 1, 8},
    };
    const std::pair<const char*, map_layout> layouts[] = {
        {"sci0", map_sci0}, {"sci01", map_sci01}, {"sci10", map_sci10}, {"sci11", map_sci11}};
    for (const auto& [name, layout] : layouts) {
        bytes map = write_map_for_test(layout, entries);
        seeds.emplace_back(std::string("archive_map/") + name, map);
        seeds.emplace_back(std::string("archive_map/") + name + "_cut",
                           bytes(map.begin(), map.begin() + static_cast<long>(map.size() - 4)));
    }
    // Padding inside an SCI0 map, and an entry twice.
    bytes padded = write_map_for_test(map_sci0, entries);
    padded.insert(padded.begin() + 12, {0xFF, 0xFF, 1, 2, 3, 4});
    seeds.emplace_back("archive_map/sci0_padding", padded);
    std::vector<map_entry> twice = entries;
    twice.push_back(entries[1]);
    seeds.emplace_back("archive_map/sci0_twice", write_map_for_test(map_sci0, twice));

    // Games of a few fonts, each method, and a picture between them.
    bytes font = built_fonts()[0].second;
    bytes resource(font.begin() + 2, font.end());
    bytes picture(700, 0);
    for (std::size_t i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<std::uint8_t>(i * i % 13);
    }
    const std::vector<test_resource> sci0_game = {
        {7, 0, 1, resource}, {1, 4, 2, picture}, {7, 1, 0, resource}, {7, 2, 2, resource}};
    const std::vector<test_resource> stored_game = {{7, 0, 0, resource}, {7, 999, 0, resource}};
    seeds.emplace_back("game/sci0", game_input_for_test(map_sci0, sci0_game));
    seeds.emplace_back("game/sci01", game_input_for_test(map_sci01, stored_game));
    seeds.emplace_back("game/sci10", game_input_for_test(map_sci10, stored_game));
    seeds.emplace_back("game/sci11", game_input_for_test(map_sci11, stored_game));
    return seeds;
}

bool write_seed(const fs::path& path, const bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    return bool(out);
}

// BDF fonts that SCI cannot hold as they are: ink left of the origin and
// above the line, codes past 255 and none, a glyph trimmed to its ink as
// editors save it, blank lines and comments where they may be.
std::vector<std::pair<std::string, std::string>> edge_bdf_fonts() {
    const std::string header = "STARTFONT 2.1\nCOMMENT seed\nFONT -seed-seed-Medium-R-Normal--8-80-"
                               "72-72-P-50-ISO8859-1\nSIZE 8 72 72\nFONTBOUNDINGBOX 8 8 -1 -2\n\n"
                               "STARTPROPERTIES 3\nFONT_ASCENT 6\nCOMMENT inside\nFONT_DESCENT 2\n"
                               "COPYRIGHT \"a \"\"quoted\"\" word\"\nENDPROPERTIES\n";
    const std::string glyphs =
        "STARTCHAR left\nENCODING 74\nSWIDTH 500 0\nDWIDTH 4 0\nBBX 4 3 -1 -2\nBITMAP\n"
        "30\n90\n60\nENDCHAR\n"
        "STARTCHAR above\nENCODING 197\nDWIDTH 5 0\nBBX 5 9 0 0\nBITMAP\n"
        "20\n50\n20\n50\n88\nF8\n88\n88\n00\nENDCHAR\n"
        "STARTCHAR trimmed\nENCODING 65\nDWIDTH 6 0\nBBX 3 2 1 3\nBITMAP\nE0\na0\nENDCHAR\n"
        "STARTCHAR space\nENCODING 32\nDWIDTH 3 0\nBBX 0 0 0 0\nBITMAP\nENDCHAR\n"
        "STARTCHAR euro\nENCODING 8364\nDWIDTH 5 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n"
        "STARTCHAR nocode\nENCODING -1 300\nDWIDTH 5 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n"
        "STARTCHAR wide\nENCODING 255\nDWIDTH 2 0\nBBX 12 1 0 0\nBITMAP\nFFF0\nENDCHAR\n";
    return {{"edges.bdf", header + "CHARS 7\n" + glyphs + "ENDFONT\n"},
            {"one.bdf", header + "CHARS 1\n" + glyphs.substr(0, glyphs.find("STARTCHAR above")) +
                            "ENDFONT\n"}};
}

// The font in SCI bytes as --bdf writes it, or nothing when it is none.
std::string bdf_of(const bytes& font, const std::string& name) {
    sci_font read;
    if (read_sci_font(font.data(), font.size(), &read) != sci_read_ok) {
        return {};
    }
    return write_bdf_font(read, name.c_str());
}

bytes read_font(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// A text proof's input: a box of 60 pixels, the font, and a few lines with
// a character of CP437's upper half and one it lacks.
bytes proof_seed(const bytes& font) {
    bytes input = {60, 0, static_cast<std::uint8_t>(font.size() & 0xFF),
                   static_cast<std::uint8_t>(font.size() >> 8)};
    input.insert(input.end(), font.begin(), font.end());
    const char text[] = "Hello, world.\r\nA longer line of words\n\xc3\xa9t\xc3\xa9 \xe2\x82\xac";
    input.insert(input.end(), text, text + sizeof text - 1);
    return input;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_seeds OUT_DIR [FONT_DIR...]\n");
        return 2;
    }
    fs::path out = argv[1];
    for (const char* target : {"convert", "draw", "sheet", "query", "archive_map", "lzw", "huffman",
                               "game", "bdf", "dcl", "chart", "proof"}) {
        fs::create_directories(out / target);
    }

    std::vector<std::pair<std::string, bytes>> fonts = built_fonts();
    bool ok = true;
    for (const auto& [name, font] : fonts) {
        ok = write_seed(out / "convert" / name, font) && ok;
        ok = write_seed(out / "sheet" / name, font) && ok;
        ok = write_seed(out / "chart" / name, font) && ok;
        ok = write_seed(out / "proof" / name, proof_seed(font)) && ok;
    }
    for (int i = 2; i < argc; ++i) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(argv[i], error)) {
            if (entry.is_regular_file()) {
                fonts.emplace_back(entry.path().parent_path().filename().string() + "_" +
                                       entry.path().filename().string(),
                                   read_font(entry.path()));
            }
        }
    }

    std::vector<bytes> controls = draw_controls();
    for (const auto& [name, font] : fonts) {
        if (expected_sci_check(font.data(), font.size()) != 0) {
            continue;
        }
        bytes image = expected_wgt_image(font.data(), font.size());
        if (image.size() > 65532) {
            continue;
        }
        for (std::size_t c = 0; c < controls.size(); ++c) {
            bytes seed = controls[c];
            seed.insert(seed.end(), image.begin(), image.end());
            ok = write_seed(out / "draw" / (name + "_" + std::to_string(c)), seed) && ok;
        }
    }
    for (const auto& [name, font] : fonts) {
        std::string text = bdf_of(font, name);
        if (!text.empty()) {
            ok = write_seed(out / "bdf" / (name + ".bdf"), bytes(text.begin(), text.end())) && ok;
        }
    }
    for (const auto& [name, text] : edge_bdf_fonts()) {
        ok = write_seed(out / "bdf" / name, bytes(text.begin(), text.end())) && ok;
    }
    // DCL streams of text and of a font: each is also data for the round
    // trip, whose first byte then picks the mode and window.
    const std::string text = "The quick brown fox jumps over the lazy dog. The quick brown fox.\n";
    const std::vector<std::pair<std::string, bytes>> packed = {
        {"text", bytes(text.begin(), text.end())},
        {"font", fonts.front().second},
        {"run", bytes(600, 0x20)},
    };
    for (const auto& [name, data] : packed) {
        for (unsigned literal_mode = 0; literal_mode < 2; ++literal_mode) {
            for (unsigned window_bits = 4; window_bits <= 6; ++window_bits) {
                ok = write_seed(out / "dcl" /
                                    (name + "_" + std::to_string(literal_mode) + "_" +
                                     std::to_string(window_bits)),
                                encode_dcl(literal_mode, window_bits, data.data(), data.size())) &&
                     ok;
            }
        }
    }
    for (const auto& [name, seed] : terminal_answer_seeds()) {
        ok = write_seed(out / "query" / name, bytes(seed.begin(), seed.end())) && ok;
    }
    for (const auto& [name, seed] : archive_seeds()) {
        ok = write_seed(out / name, seed) && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "make_seeds: cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
