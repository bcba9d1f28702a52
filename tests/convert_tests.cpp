// The SCI reader and the WGT writer on small fonts built here: each case sets
// a few glyphs or offsets, and the whole converted file is compared byte for
// byte with one laid out in the test from the WGT layout.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "convert/sci_font.h"
#include "convert/wgt_font.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

byte_vector wgt_record(int width, int height, const byte_vector& rows) {
    byte_vector record;
    put_le16(record, 0, static_cast<std::uint16_t>(width));
    put_le16(record, 2, static_cast<std::uint16_t>(height));
    record.insert(record.end(), rows.begin(), rows.end());
    return record;
}

const byte_vector empty_record = wgt_record(0, 0, {});

// A WGT font file laid out from its records: magic, table_offset, the records
// back to back from offset 17, then the table of their offsets.
byte_vector wgt_file_of(const std::vector<byte_vector>& records) {
    byte_vector file = {'W', 'G', 'T', ' ', 'F', 'o', 'n', 't', ' ', 'F', 'i', 'l', 'e', ' ', ' '};
    put_le16(file, 15, 0);
    std::vector<std::uint16_t> offsets;
    for (const byte_vector& record : records) {
        offsets.push_back(static_cast<std::uint16_t>(file.size()));
        file.insert(file.end(), record.begin(), record.end());
    }
    put_le16(file, 15, static_cast<std::uint16_t>(file.size()));
    for (std::uint16_t offset : offsets) {
        put_le16(file, file.size(), offset);
    }
    return file;
}

// The expected record of a glyph as the builder lays it out.
byte_vector record_of(const sci_glyph& glyph) {
    return wgt_record(glyph.width, glyph.height,
                      glyph.width > 0 && glyph.height > 0 ? glyph.rows : byte_vector{});
}

std::vector<byte_vector> records_of(const sci_font_builder& font) {
    std::vector<byte_vector> records;
    for (const sci_glyph& glyph : font.glyphs) {
        records.push_back(record_of(glyph));
    }
    return records;
}

// Distinct bytes, so that a shifted, dropped or repeated byte shows.
byte_vector counting_bytes(std::size_t count, std::uint8_t first) {
    return stepped_bytes(count, first, 7);
}

void set_offset(byte_vector& sci, int code, std::uint16_t offset) {
    put_le16(sci, sci_offsets_at + 2 * static_cast<std::size_t>(code), offset);
}

std::uint16_t offset_at(const byte_vector& sci, int code) {
    return get_le16(sci, sci_offsets_at + 2 * static_cast<std::size_t>(code));
}

// A temporary file holding these bytes, open for reading from the start.
std::FILE* file_holding(const byte_vector& bytes) {
    std::FILE* stream = std::tmpfile();
    if (stream != nullptr && !bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        std::rewind(stream);
    }
    return stream;
}

enum class stream_kind { file, memory };

// The check of the font read from a temporary file's descriptor, or from
// the bytes in memory.
sci_check_result check_in_process(const byte_vector& sci, stream_kind kind, sci_font* font) {
    if (kind == stream_kind::memory) {
        return check_sci_font(read_sci_font(sci.data(), sci.size(), font), *font);
    }
    std::FILE* stream = file_holding(sci);
    if (stream == nullptr) {
        ADD_FAILURE() << "cannot open a stream";
        return sci_font_missing;
    }
    sci_check_result result = check_sci_font(read_sci_font_descriptor(fileno(stream), font), *font);
    std::fclose(stream);
    return result;
}

// The check and the conversion in this process.
byte_vector convert_in_process(const byte_vector& sci, stream_kind kind) {
    sci_font font;
    EXPECT_EQ(check_in_process(sci, kind, &font), sci_font_ok);
    return build_wgt_image(font);
}

struct conversion_case {
    const char* name;
    byte_vector sci;
    std::vector<byte_vector> records; // the expected record of each code
};

conversion_case record_layout_case() {
    sci_font_builder font;
    font.glyphs[65] = {5, 2, {0xF8, 0x88}};
    std::vector<byte_vector> records(128, empty_record);
    records[65] = {0x05, 0x00, 0x02, 0x00, 0xF8, 0x88};
    return {"record layout of a 5x2 glyph", font.build(), records};
}

conversion_case row_width_case() {
    sci_font_builder font;
    font.glyphs[1] = {8, 12, counting_bytes(12, 0x11)};
    font.glyphs[2] = {9, 12, counting_bytes(24, 0x23)};
    font.glyphs[3] = {1, 10, counting_bytes(10, 0x80)};
    font.glyphs[4] = {255, 2, counting_bytes(64, 0x05)};
    return {"rows of 1, 2 and 32 bytes", font.build(), records_of(font)};
}

conversion_case zero_size_case() {
    sci_font_builder font;
    // The bytes after the sizes must not be copied.
    font.glyphs[3] = {0, 7, {0xAA, 0xBB}};
    font.glyphs[4] = {9, 0, {0xCC, 0xDD}};
    std::vector<byte_vector> records(128, empty_record);
    records[3] = {0x00, 0x00, 0x07, 0x00};
    records[4] = {0x09, 0x00, 0x00, 0x00};
    return {"zero width and zero height", font.build(), records};
}

conversion_case shared_offset_case() {
    sci_font_builder font;
    font.glyphs[10] = {7, 3, {0x10, 0x20, 0x30}};
    byte_vector sci = font.build();
    set_offset(sci, 11, offset_at(sci, 10));
    set_offset(sci, 127, offset_at(sci, 10));
    std::vector<byte_vector> records = records_of(font);
    records[11] = records[10];
    records[127] = records[10];
    return {"codes sharing one glyph", sci, records};
}

conversion_case out_of_order_case() {
    sci_font_builder font;
    for (int code = 0; code < 128; ++code) {
        auto byte = static_cast<std::uint8_t>(code);
        font.glyphs[static_cast<std::size_t>(code)] = {
            code % 8 + 1, 2, {byte, static_cast<std::uint8_t>(~byte)}};
    }
    byte_vector laid_out = font.build();
    byte_vector sci = laid_out;
    std::vector<byte_vector> records;
    // Code c now points at the glyph that was laid out for code 127 - c.
    for (int code = 0; code < 128; ++code) {
        set_offset(sci, code, offset_at(laid_out, 127 - code));
        records.push_back(record_of(font.glyphs[static_cast<std::size_t>(127 - code)]));
    }
    return {"glyphs stored in reverse code order", sci, records};
}

conversion_case cut_bitmap_case() {
    sci_font_builder font;
    font.glyphs[127] = {16, 4, {0x81, 0x42, 0x24}}; // 8 bytes wanted, the file ends after 3
    std::vector<byte_vector> records(128, empty_record);
    records[127] = wgt_record(16, 4, {0x81, 0x42, 0x24, 0, 0, 0, 0, 0});
    return {"bitmap cut by the end of the file", font.build(), records};
}

conversion_case wrapped_offset_case() {
    sci_font_builder font;
    byte_vector sci = font.build();
    sci[1] = 3;    // height of the glyph at position 0, width of the one at 1
    sci[2] = 1;    // height of the glyph at position 1
    sci[3] = 0x5A; // its only row
    set_offset(sci, 0, 0xFFFE);
    set_offset(sci, 1, 0xFFFF);
    std::vector<byte_vector> records(128, empty_record);
    // Position 0: the marker 0x87 is the width, so 17 bytes a row from position 2.
    records[0] = wgt_record(0x87, 3, byte_vector(sci.begin() + 2, sci.begin() + 2 + 17 * 3));
    records[1] = wgt_record(3, 1, {0x5A});
    return {"offsets 0xFFFE and 0xFFFF wrap to positions 0 and 1", sci, records};
}

// Offsets from 0x7FFE up reach the upper half of a 64 KB file.
conversion_case high_offset_case() {
    sci_font_builder font;
    byte_vector sci = font.build();
    sci.resize(0x8002, 0xEE);
    sci.insert(sci.end(), {3, 2, 0xA0, 0x40});
    sci.resize(0xFFFF, 0xEE);
    sci.insert(sci.end(), {2, 1, 0xC0});
    set_offset(sci, 5, 0x8000);
    set_offset(sci, 6, 0xFFFD);
    std::vector<byte_vector> records(128, empty_record);
    records[5] = wgt_record(3, 2, {0xA0, 0x40});
    records[6] = wgt_record(2, 1, {0xC0});
    return {"offsets 0x8000 and 0xFFFD are unsigned positions", sci, records};
}

conversion_case large_glyph_case() {
    sci_font_builder font;
    font.glyphs[20] = {16, 60, counting_bytes(120, 0x01)};
    font.glyphs[21] = {255, 4, counting_bytes(128, 0x02)};
    font.glyphs[22] = {8, 255, counting_bytes(255, 0x03)};
    font.glyphs[23] = {255, 255, counting_bytes(32 * 255, 0x04)};
    return {"glyphs over 100 bytes converted whole", font.build(), records_of(font)};
}

conversion_case sizes_past_end_case() {
    sci_font_builder font;
    byte_vector sci = font.build();
    sci.push_back(5); // a width byte with no height after it
    auto end = static_cast<std::uint16_t>(sci.size());
    set_offset(sci, 125, 0x7000);                              // far past the end
    set_offset(sci, 126, static_cast<std::uint16_t>(end - 2)); // at the end
    set_offset(sci, 127, static_cast<std::uint16_t>(end - 3)); // on the last byte
    std::vector<byte_vector> records(128, empty_record);
    records[127] = {0x05, 0x00, 0x00, 0x00};
    return {"size bytes past the end count as 0", sci, records};
}

} // namespace

TEST(conversion, converts_built_fonts_byte_for_byte) {
    const conversion_case cases[] = {
        record_layout_case(), row_width_case(),      zero_size_case(),      shared_offset_case(),
        out_of_order_case(),  cut_bitmap_case(),     wrapped_offset_case(), high_offset_case(),
        large_glyph_case(),   sizes_past_end_case(),
    };
    for (const conversion_case& test : cases) {
        for (stream_kind kind : {stream_kind::file, stream_kind::memory}) {
            SCOPED_TRACE(std::string(test.name) +
                         (kind == stream_kind::file ? " (file)" : " (memory stream)"));
            EXPECT_EQ(convert_in_process(test.sci, kind), wgt_file_of(test.records));
        }
    }
}

TEST(conversion, font_of_empty_glyphs_has_table_at_529) {
    byte_vector image = convert_in_process(sci_font_builder().build(), stream_kind::file);
    ASSERT_EQ(image.size(), 785u);
    EXPECT_EQ(get_le16(image, 15), 529);
    EXPECT_EQ(get_le16(image, 529), 17);
}

// A file that ends inside the offsets table: the entries it does not reach
// are 0, whatever an earlier font read into the same value held.
TEST(conversion, offsets_beyond_a_short_table_are_zero) {
    sci_font_builder earlier;
    earlier.glyphs[100] = {4, 4, {1, 2, 3, 4}};
    sci_font font;
    ASSERT_EQ(check_in_process(earlier.build(), stream_kind::file, &font), sci_font_ok);
    EXPECT_EQ(build_wgt_image(font), wgt_file_of(records_of(earlier)));

    const byte_vector short_sci = {0x87, 0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0xFE, 0xFF};
    ASSERT_EQ(check_in_process(short_sci, stream_kind::file, &font), sci_font_ok);
    byte_vector image = build_wgt_image(font);

    // Code 0 lies at position 0 (width 0x87, height 1: 17 bytes, the rest of
    // the file and then zeros); every other code at position 2 (width 0,
    // height 0).
    std::vector<byte_vector> records(128, wgt_record(0, 0, {}));
    byte_vector rows(short_sci.begin() + 2, short_sci.end());
    rows.resize(17, 0);
    records[0] = wgt_record(0x87, 1, rows);
    EXPECT_EQ(image, wgt_file_of(records));
}

TEST(sci_check, reports_each_outcome_in_process) {
    struct check_case {
        const char* name;
        byte_vector bytes;
        sci_check_result expected;
    };
    byte_vector valid = sci_font_builder().build();
    byte_vector swapped = valid;
    put_le16(swapped, sci_count_at, 0x8000);
    const check_case cases[] = {
        {"valid", valid, sci_font_ok},
        {"empty", {}, sci_font_bad_marker},
        {"marker 0x07", {0x07, 0, 0, 0, 0x80, 0}, sci_font_bad_marker},
        {"five bytes", {0x87, 0, 0, 0, 0x80}, sci_font_bad_count},
        {"count swapped", swapped, sci_font_bad_count},
    };
    for (const check_case& test : cases) {
        for (stream_kind kind : {stream_kind::file, stream_kind::memory}) {
            SCOPED_TRACE(std::string(test.name) +
                         (kind == stream_kind::file ? " (file)" : " (memory)"));
            sci_font font;
            EXPECT_EQ(check_in_process(test.bytes, kind, &font), test.expected);
        }
    }
    sci_font font;
    EXPECT_EQ(check_sci_font("no/such/font.000", &font), sci_font_missing);
}

// What a refused count leaves in the value, for the messages that name it.
TEST(sci_font_value, keeps_the_header_words_of_a_refused_count) {
    struct header_case {
        const char* name;
        byte_vector bytes;
        sci_read_status status;
        int char_count;
        int line_height;
    };
    const header_case cases[] = {
        {"300 characters", {0x87, 0, 0, 0, 0x2C, 0x01, 0x0A, 0x00}, sci_read_bad_count, 300, 10},
        {"0 characters", {0x87, 0, 0, 0, 0x00, 0x00, 0x34, 0x12}, sci_read_bad_count, 0, 0x1234},
        {"no count word", {0x87, 0, 0, 0, 0x80}, sci_read_bad_count, -1, 0},
        {"no line height", {0x87, 0, 0, 0, 0x80, 0x00, 0x09}, sci_read_ok, 128, 9},
        {"no marker", {0x86, 0, 0, 0, 0x80, 0x00, 0x09, 0x00}, sci_read_bad_marker, 0, 0},
    };
    for (const header_case& test : cases) {
        SCOPED_TRACE(test.name);
        sci_font font;
        font.char_count = 77; // what an earlier font left
        EXPECT_EQ(read_sci_font(test.bytes.data(), test.bytes.size(), &font), test.status);
        EXPECT_EQ(font.char_count, test.char_count);
        EXPECT_EQ(font.line_height, test.line_height);
    }
}

// Glyphs that share or overlap their rows keep them where the file has
// them: a font of 128 codes on one 255x255 glyph holds no more than its
// file, and each code sees the same rows.
TEST(sci_font_value, shared_and_overlapping_glyphs_keep_the_file_rows) {
    sci_font_builder builder;
    builder.glyphs.resize(2);
    builder.glyphs[0] = {255, 255, counting_bytes(255 * 32, 0x11)};
    builder.glyphs[1] = {8, 3, {0xA0, 0x0B, 0xC0}};
    byte_vector sci = builder.build();
    put_le16(sci, sci_count_at, 128);
    sci.resize(sci.size() - 1); // code 1 loses its last row
    for (int code = 2; code < 128; ++code) {
        // Even codes share code 0; odd ones start one byte into its rows.
        set_offset(sci, code, static_cast<std::uint16_t>(offset_at(sci, 0) + (code % 2)));
    }
    sci_font font;
    ASSERT_EQ(read_sci_font(sci.data(), sci.size(), &font), sci_read_ok);
    EXPECT_LE(font.rows.size(), sci.size() + 8);
    for (int code = 2; code < 128; code += 2) {
        ASSERT_EQ(font.glyphs[code].width, 255) << code;
        EXPECT_EQ(sci_glyph_rows(font, code), sci_glyph_rows(font, 0)) << code;
        EXPECT_FALSE(font.glyphs[code].past_end) << code;
    }
    // One byte in: width 255 (the height byte of code 0), height 0x11 (its
    // first row byte), rows from its second row byte on, cut by the end.
    const sci_font_glyph& shifted = font.glyphs[3];
    EXPECT_EQ(shifted.width, 255);
    EXPECT_EQ(shifted.height, 0x11);
    EXPECT_EQ(*sci_glyph_rows(font, 3), 0x18);
    EXPECT_FALSE(shifted.past_end);
    const sci_font_glyph& cut = font.glyphs[1];
    ASSERT_EQ(cut.height, 3);
    EXPECT_TRUE(cut.past_end);
    EXPECT_EQ(byte_vector(sci_glyph_rows(font, 1), sci_glyph_rows(font, 1) + 3),
              (byte_vector{0xA0, 0x0B, 0x00}));
    EXPECT_EQ(font.past_end, 1);
}

namespace {

// Fonts whose converted size lies either side of the largest WGT font file:
// 126 codes share a 16x255 glyph (514-byte records), code 126 is 8x255 and
// code 127 8 pixels wide with last_height rows. With last_height 232 the
// file is 17 + 126 x 514 + 259 + 236 + 256 = 65,532 bytes.
byte_vector font_of_size_near_limit(int last_height) {
    sci_font_builder font;
    font.glyphs[0] = {16, 255, counting_bytes(510, 0x01)};
    font.glyphs[126] = {8, 255, counting_bytes(255, 0x02)};
    font.glyphs[127] = {8, last_height,
                        counting_bytes(static_cast<std::size_t>(last_height), 0x03)};
    byte_vector sci = font.build();
    for (int code = 1; code < 126; ++code) {
        set_offset(sci, code, offset_at(sci, 0));
    }
    return sci;
}

struct umask_setting {
    explicit umask_setting(mode_t mask) : previous(umask(mask)) {}
    ~umask_setting() { umask(previous); }
    mode_t previous;
};

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

const byte_vector earlier_wfn = counting_bytes(20000, 0x09); // longer than any new file

} // namespace

TEST(wgt_write, writes_the_largest_file_and_refuses_one_byte_more) {
    byte_vector largest = convert_in_process(font_of_size_near_limit(232), stream_kind::file);
    byte_vector too_large = convert_in_process(font_of_size_near_limit(233), stream_kind::file);
    ASSERT_EQ(largest.size(), 65532u);
    ASSERT_EQ(too_large.size(), 65533u);

    temp_dir dir;
    fs::path target = dir / "temp.wfn";
    write_file(target, earlier_wfn);

    wgt_write_result refused = write_wgt_file(too_large, target.c_str());
    EXPECT_EQ(refused.status, wgt_write_too_large);
    EXPECT_NE(refused.message.find(target.string()), std::string::npos) << refused.message;
    EXPECT_NE(refused.message.find("65533"), std::string::npos) << refused.message;
    EXPECT_NE(refused.message.find("65532"), std::string::npos) << refused.message;
    EXPECT_EQ(read_file(target), earlier_wfn);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"temp.wfn"});

    wgt_write_result written = write_wgt_file(largest, target.c_str());
    EXPECT_EQ(written.status, wgt_write_ok);
    EXPECT_EQ(written.message, "");
    EXPECT_EQ(read_file(target), largest);
}

// A new file gets the mode the umask leaves; an earlier file keeps its own,
// whatever the umask, but not its set-user bit.
TEST(wgt_write, replaces_a_longer_file_whole_keeping_its_mode) {
    sci_font_builder font;
    font.glyphs[33] = {6, 3, {0xFC, 0x84, 0xFC}};
    byte_vector image = convert_in_process(font.build(), stream_kind::file);

    struct mode_case {
        const char* name;
        mode_t umask;
        int earlier_mode; // -1: no earlier file
        mode_t expected;
    };
    const mode_case cases[] = {
        {"new file, umask 022", 022, -1, 0644},
        {"new file, umask 027", 027, -1, 0640},
        {"new file, umask 0", 0, -1, 0666},
        {"earlier 0600, umask 0", 0, 0600, 0600},
        {"earlier 0664, umask 077", 077, 0664, 0664},
        {"earlier 04755, umask 022", 022, 04755, 0755},
    };
    for (const mode_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        fs::path target = dir / "temp.wfn";
        if (c.earlier_mode >= 0) {
            write_file(target, earlier_wfn);
            ASSERT_EQ(chmod(target.c_str(), static_cast<mode_t>(c.earlier_mode)), 0);
        }
        {
            umask_setting setting(c.umask);
            wgt_write_result result = write_wgt_file(image, target.c_str());
            ASSERT_EQ(result.status, wgt_write_ok) << result.message;
        }
        EXPECT_EQ(read_file(target), image);
        struct stat status {};
        ASSERT_EQ(stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.expected);
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"temp.wfn"});
    }
}

TEST(wgt_write, reports_a_failed_create_or_rename_and_removes_the_temporary) {
    byte_vector image = convert_in_process(sci_font_builder().build(), stream_kind::file);
    struct failure_case {
        const char* name;
        bool target_is_directory; // else the target's directory is missing
        const char* reason;
    };
    const failure_case cases[] = {
        {"directory missing", false, std::strerror(ENOENT)},
        {"target is a directory", true, std::strerror(EISDIR)},
    };
    for (const failure_case& test : cases) {
        SCOPED_TRACE(test.name);
        temp_dir dir;
        fs::path target = dir / "missing" / "temp.wfn";
        if (test.target_is_directory) {
            target = dir / "temp.wfn";
            fs::create_directory(target);
            write_file(target / "kept", {1, 2, 3});
        }
        wgt_write_result result = write_wgt_file(image, target.c_str());
        EXPECT_EQ(result.status, wgt_write_failed);
        EXPECT_NE(result.message.find(target.string()), std::string::npos) << result.message;
        EXPECT_NE(result.message.find(test.reason), std::string::npos) << result.message;
        if (test.target_is_directory) {
            EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"temp.wfn"});
            EXPECT_EQ(read_file(target / "kept"), byte_vector({1, 2, 3}));
        }
    }
}

TEST(wgt_write, failed_write_keeps_the_earlier_file_byte_for_byte) {
    sci_font_builder font;
    for (sci_glyph& glyph : font.glyphs) {
        glyph = {8, 8, counting_bytes(8, 0x40)};
    }
    temp_dir dir;
    write_file(dir / "font.001", font.build()); // 1,544 bytes, written before the limit applies
    const byte_vector earlier = counting_bytes(300, 0x77);
    write_file(dir / "temp.wfn", earlier);

    // The converted font takes 17 + 128 x 12 + 256 = 1,809 bytes.
    program_result run = run_glymmer_binary(dir.path(), {"font.001"}, "", 60, 1024);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, glymmer_banner);
    EXPECT_EQ(run.err,
              std::string("glymmer: cannot write temp.wfn: ") + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(read_file(dir / "temp.wfn"), earlier);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"font.001", "temp.wfn"}));
}

// A font named temp.wfn is never written over by its own conversion; with
// --wfn naming another file it converts like any other. It is some 11 KB,
// more than a stream buffers, so that a file emptied under the reader would
// show.
TEST(wgt_write, converts_an_sci_font_named_temp_wfn_elsewhere) {
    sci_font_builder font;
    for (int code = 0; code < 128; ++code) {
        int width = code % 16 + 1;
        font.glyphs[static_cast<std::size_t>(code)] = {
            width, 60,
            counting_bytes(60 * static_cast<std::size_t>((width + 7) / 8),
                           static_cast<std::uint8_t>(code))};
    }
    temp_dir dir;
    write_file(dir / "temp.wfn", font.build());

    program_result refused = run_glymmer_binary(dir.path(), {"temp.wfn"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "glymmer: cannot write temp.wfn: it is the input font\n");
    EXPECT_EQ(read_file(dir / "temp.wfn"), font.build());

    program_result run = run_glymmer_binary(dir.path(), {"--wfn", "out.wfn", "temp.wfn"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, glymmer_banner);
    EXPECT_EQ(run.err, headless_notice);
    EXPECT_EQ(read_file(dir / "out.wfn"), wgt_file_of(records_of(font)));
    EXPECT_EQ(read_file(dir / "temp.wfn"), font.build());
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"out.wfn", "temp.wfn"}));
}
