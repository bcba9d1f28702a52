// The reader of the terminal's answers: real answers as kitty, xterm and tmux
// give them, the same in other orders, cut off, and mixed with garbage; and
// the key reader's test of whether bytes start an answer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "textgfx/display/terminal_query.h"

namespace {

// The text goes on with its size, so a zero byte would not end it early, and the cast gives the
// reader the unsigned bytes it takes.
terminal_answers read_text(const std::string& text) {
    return read_terminal_answers(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// What kitty 0.26 answered to the query under Xvfb, and xterm -ti vt340.
const std::string kitty_answers = "\x1b_Gi=31;OK\x1b\\\x1b[4;700;900t\x1b[6;20;9t\x1b[?62;c";
// The first answer carries a status of 0 and then the largest sixel picture, 1000 by 1000. In the
// second, 63 is the class and the 4 among the numbers after it stands for sixel. No size answer is
// there, so the area and the cell are expected as 0.
const std::string xterm_answers = "\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;22c";

TEST(terminal_query, answers_are_read_strictly) {
    // Sizes are listed here with the width first, but the terminal's 4 and 6 answers send the
    // height first: "\x1b[4;700;900t" must come out as an area 900 wide and 700 high. The sixel
    // geometry does send the width first.
    struct answer_case {
        const char* name;
        std::string bytes;
        bool attributes_seen;
        bool kitty;
        bool sixel;
        int sixel_width, sixel_height;
        int area_width, area_height;
        int cell_width, cell_height;
        // Set by bytes that belong to no expected answer, even a well-formed kitty answer for
        // another image number. A refusal, an answer cut off at the end of the input and bytes
        // after the attributes do not set it.
        bool stray;
    };
    // The device attributes end the reading, so an answer behind them changes nothing. Garbage
    // does not end it: in "\x1b_Gi=31;OK\x1bZ" the Escape without its backslash spoils the kitty
    // answer, yet the attributes that follow are still found. An answer that breaks a rule leaves
    // its fields at 0 and does not fill them in part.
    const answer_case cases[] = {
        {"kitty", kitty_answers, true, true, false, 0, 0, 900, 700, 9, 20, false},
        {"xterm as a VT340", xterm_answers, true, false, true, 1000, 1000, 0, 0, 0, 0, false},
        {"tmux: device attributes only", "\x1b[?1;2c", true, false, false, 0, 0, 0, 0, 0, 0, false},
        {"nothing", "", false, false, false, 0, 0, 0, 0, 0, 0, false},
        {"the answers in another order",
         "\x1b[6;16;8t\x1b_Gi=31;OK\x1b\\\x1b[?2;0;800;480S\x1b[4;480;640t\x1b[?62;4c", true, true,
         true, 800, 480, 640, 480, 8, 16, false},
        {"kitty's answer after the attributes is not looked at", "\x1b[?62;c\x1b_Gi=31;OK\x1b\\",
         true, false, false, 0, 0, 0, 0, 0, 0, false},
        {"kitty refusing the query", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;c", true, false,
         false, 0, 0, 0, 0, 0, 0, false},
        {"a kitty answer for another image", "\x1b_Gi=7;OK\x1b\\\x1b[?62;c", true, false, false, 0,
         0, 0, 0, 0, 0, true},
        {"4 as the class is not sixel", "\x1b[?4;6c", true, false, false, 0, 0, 0, 0, 0, 0, false},
        {"sixel geometry refused", "\x1b[?2;3;0S\x1b[?63;4c", true, false, true, 0, 0, 0, 0, 0, 0,
         false},
        {"half of the attributes", "\x1b[?62;4", false, false, false, 0, 0, 0, 0, 0, 0, false},
        {"half of the kitty answer", "\x1b_Gi=31;O", false, false, false, 0, 0, 0, 0, 0, 0, false},
        {"the attributes without their question mark", "\x1b[62;4c", false, false, false, 0, 0, 0,
         0, 0, 0, true},
        {"a number too long", "\x1b[4;1234567;800t\x1b[?62c", true, false, false, 0, 0, 0, 0, 0, 0,
         true},
        {"a size answer with a number missing", "\x1b[4;480t\x1b[?62c", true, false, false, 0, 0, 0,
         0, 0, 0, true},
        {"garbage only", "hello\x1b]\x07\x1b[Zxyz", false, false, false, 0, 0, 0, 0, 0, 0, true},
        {"garbage around real answers", "ab\x1b[6;20;10tcd\x1bx\x1b[?64;4c", true, false, true, 0,
         0, 0, 0, 10, 20, true},
        {"kitty's answer cut by garbage, then the attributes", "\x1b_Gi=31;OK\x1bZ\x1b[?62;4c",
         true, false, true, 0, 0, 0, 0, 0, 0, true},
        {"a key's start after the answers is no cut-off answer", "\x1b_Gi=31;OK\x1b\\\x1b[5;20",
         false, true, false, 0, 0, 0, 0, 0, 0, true},
        {"a bare error code is not OK", "\x1b_Gi=31;E:\x1b\\\x1b[?62;c", true, false, false, 0, 0,
         0, 0, 0, 0, false},
    };
    for (const answer_case& c : cases) {
        SCOPED_TRACE(c.name);
        terminal_answers got = read_text(c.bytes);
        EXPECT_EQ(got.attributes_seen, c.attributes_seen);
        EXPECT_EQ(got.kitty, c.kitty);
        EXPECT_EQ(got.sixel, c.sixel);
        EXPECT_EQ(got.sixel_max_width, c.sixel_width);
        EXPECT_EQ(got.sixel_max_height, c.sixel_height);
        EXPECT_EQ(got.area_pixel_width, c.area_width);
        EXPECT_EQ(got.area_pixel_height, c.area_height);
        EXPECT_EQ(got.cell_pixel_width, c.cell_width);
        EXPECT_EQ(got.cell_pixel_height, c.cell_height);
        EXPECT_EQ(got.stray_bytes, c.stray);
    }
}

// Cut anywhere, the answers never give a finding that the whole does not.
TEST(terminal_query, every_cut_of_real_answers_gives_part_of_the_whole) {
    // Both texts end with the device attributes. Every real cut therefore lacks their last byte,
    // which is why the loop can demand that neither the attributes nor sixel, which is read from
    // them, are reported. The kitty flag and the sizes are not checked, since an earlier answer
    // may be whole already.
    const std::pair<const char*, std::string> terminals[] = {{"kitty", kitty_answers},
                                                             {"xterm", xterm_answers}};
    for (const auto& [name, whole] : terminals) {
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            terminal_answers got = read_text(whole.substr(0, cut));
            // This has to stop the test, because the subtraction below would otherwise give a
            // start outside the text.
            ASSERT_LE(got.unfinished_bytes, cut);
            EXPECT_FALSE(got.attributes_seen);
            EXPECT_FALSE(got.stray_bytes);
            EXPECT_FALSE(got.sixel);
            // What was cut off is the start of an answer, and the rest of
            // the bytes complete it.
            std::size_t start = cut - got.unfinished_bytes;
            // The match runs on the whole text from where the unfinished answer starts. For kitty
            // cut at 15, the first answer takes 12 bytes and "\x1b[4" is left as 3 unfinished
            // ones, so the match starts at 12 and must find the complete area answer.
            answer_match rest = match_terminal_answer(
                reinterpret_cast<const std::uint8_t*>(whole.data()) + start, whole.size() - start);
            EXPECT_EQ(rest.shape, answer_complete);
            // Nothing unfinished is right only between two answers, where the next byte is an
            // Escape. The Escape that closes kitty's own answer, at byte 10, would pass here too;
            // a wrong start there is left to the shape check above.
            if (got.unfinished_bytes == 0) {
                EXPECT_TRUE(cut == 0 || whole[cut] == '\x1b') << "cut inside an answer";
            }
        }
    }
}

// The match judges only what the bytes start with. A partial shape means that more bytes could
// still make an answer, so each case that is cut off has to be told from one that no further byte
// can complete.
TEST(terminal_query, the_key_reader_tells_answers_from_keys) {
    struct match_case {
        const char* name;
        std::string bytes;
        answer_shape shape;
        // Counts the answer alone: "\x1b[?62;4cq" has 9 bytes and a length of 8, which leaves the
        // q as a key. The zeros in the other rows are fillers and are not compared.
        std::size_t length;
    };
    // The kitty limits add up like this: 3 opening bytes, 245 fillers, 5 for ",i=31" and 3 for
    // ";OK" make 256, and one more filler is too many. The closing Escape and backslash are not in
    // that sum. For the kind of a size answer, four zeros can still become 00004, while five leave
    // no place for the 4 or 6.
    const match_case cases[] = {
        {"the Escape key alone may still be an answer", "\x1b", answer_partial, 0},
        {"a cursor key", "\x1b[A", answer_not, 0},
        {"a function key", "\x1b[15~", answer_not, 0},
        {"a keypad key", "\x1bOP", answer_not, 0},
        {"Alt and a letter", "\x1bq", answer_not, 0},
        {"a letter", "q", answer_not, 0},
        {"late attributes, then a key", "\x1b[?62;4cq", answer_complete, 8},
        {"a late kitty answer", "\x1b_Gi=31;OK\x1b\\", answer_complete, 12},
        {"a late size answer", "\x1b[6;20;9t", answer_complete, 9},
        {"half a late answer", "\x1b[?62;", answer_partial, 0},
        {"half a late kitty answer", "\x1b_Gi=31", answer_partial, 0},
        {"half a late kitty message", "\x1b_Gi=31;O", answer_partial, 0},
        {"half a late kitty error", "\x1b_Gi=31;EINVAL:bad si", answer_partial, 0},
        {"a late kitty error", "\x1b_Gi=31;EINVAL:x\x1b\\", answer_complete, 18},
        {"half a kitty answer, then a key", "\x1b_Gi=31;Oq", answer_not, 0},
        {"a key among the kitty keys", "\x1b_Gi=31 ", answer_not, 0},
        {"a kitty message no answer has", "\x1b_Gi=31;hello\x1b\\", answer_not, 0},
        {"half the attributes, then a key", "\x1b[?62;q", answer_not, 0},
        // Cut off, bytes are an answer's start only while some rest can make
        // one of them: a size answer has three numbers, the first 4 or 6.
        {"half a size answer", "\x1b[4;20", answer_partial, 0},
        {"a size answer's kind in zeros still to come", "\x1b[0000", answer_partial, 0},
        {"zeros with no room left for the kind", "\x1b[00000", answer_not, 0},
        {"the start of a function key", "\x1b[15", answer_not, 0},
        {"a size answer of another kind", "\x1b[5;20", answer_not, 0},
        {"a size answer with a fourth number", "\x1b[6;20;9;", answer_not, 0},
        {"attributes with a 33rd number to come", "\x1b[?" + std::string(32, ';'), answer_not, 0},
        {"attributes with a 32nd number to come", "\x1b[?" + std::string(31, ';'), answer_partial,
         0},
        // A kitty answer must end within its 256 bytes: keys that still need
        // ",i=31", a semicolon and "OK" before then, or a message with no
        // room for its last byte.
        {"kitty keys with room for the image", "\x1b_G" + std::string(245, 'a'), answer_partial, 0},
        {"kitty keys with no room for the image", "\x1b_G" + std::string(246, 'a'), answer_not, 0},
        {"kitty keys naming the image near the end", "\x1b_G" + std::string(245, 'a') + ",i=31",
         answer_partial, 0},
        {"an OK with room to end", "\x1b_Gi=31," + std::string(245, 'a') + ";O", answer_partial, 0},
        {"an OK with no room to end", "\x1b_Gi=31," + std::string(246, 'a') + ";O", answer_not, 0},
        {"an error code with no room for its colon", "\x1b_Gi=31," + std::string(244, 'a') + ";EAB",
         answer_not, 0},
        {"an error text to the end", "\x1b_Gi=31," + std::string(243, 'a') + ";EA:x",
         answer_partial, 0},
    };
    for (const match_case& c : cases) {
        SCOPED_TRACE(c.name);
        answer_match got = match_terminal_answer(
            reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(got.shape, c.shape);
        if (c.shape == answer_complete) {
            EXPECT_EQ(got.length, c.length);
        }
    }
}

// The order matters because the reader stops at the attributes: an answer to a question asked
// after them would come too late to be looked at.
TEST(terminal_query, the_query_ends_with_the_device_attributes_question) {
    for (bool with_pixel_size : {false, true}) {
        std::string query = make_terminal_query(with_pixel_size);
        SCOPED_TRACE(query);
        // The last and the first occurrence must both be at the end, so together these two lines
        // show that the question is asked exactly once.
        EXPECT_EQ(query.rfind("\x1b[c"), query.size() - 3);
        EXPECT_EQ(query.find("\x1b[c"), query.size() - 3);
        // The image number must be the 31 that the reader accepts, since an answer for any other
        // one counts as stray.
        EXPECT_NE(query.find("\x1b_Gi=31,"), std::string::npos);
        EXPECT_NE(query.find("\x1b[?2;1;0S"), std::string::npos);
        // Compares presence with the flag, so it fails both when the pair is missing though wanted
        // and when it is sent though not wanted. The terminal answers 14t with the area's size and
        // 16t with the cell's, the answers that start with 4 and 6 above.
        EXPECT_EQ(query.find("\x1b[14t\x1b[16t") != std::string::npos, with_pixel_size);
    }
}

} // namespace
