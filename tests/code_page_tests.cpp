#include <gtest/gtest.h>

#include <string>

#include "common/code_page.h"

namespace {

code_page loaded(const char* name) {
    code_page page{};
    std::string error;
    EXPECT_TRUE(load_code_page(name, &page, &error)) << name << ": " << error;
    return page;
}

} // namespace

TEST(code_page, codes_stand_for_the_characters_their_pages_give_them) {
    // Letters that a translation needs and that sit at different codes in
    // each page, so that a page read as another shows.
    struct code_case {
        const char* page;
        int code;
        char32_t character;
    };
    const code_case cases[] = {
        {"CP437", 0x41, U'A'},          {"CP437", 0x82, U'\u00E9'}, {"CP437", 0xA4, U'\u00F1'},
        {"CP437", 0xE1, U'\u00DF'},     {"CP437", 0xFF, U'\u00A0'}, {"CP850", 0xD0, U'\u00F0'},
        {"CP866", 0x80, U'\u0410'},     {"CP862", 0x80, U'\u05D0'}, {"ISO-8859-1", 0xE9, U'\u00E9'},
        {"CP1252", 0x81, no_character},
    };
    for (const code_case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " code " + std::to_string(c.code));
        code_page page = loaded(c.page);
        EXPECT_EQ(page.characters[c.code], c.character);
        if (c.character != no_character) {
            EXPECT_EQ(code_for_character(page, c.character), c.code);
        }
    }
}

TEST(code_page, a_character_the_page_lacks_has_no_code) {
    code_page page = loaded("CP437");
    EXPECT_EQ(code_for_character(page, U'\u05D0'), -1);
    EXPECT_EQ(code_for_character(page, U'\u20AC'), -1);
    EXPECT_EQ(code_for_character(page, no_character), -1);
}

TEST(code_page, every_code_with_a_character_is_found_again_by_it) {
    for (const char* name : {"CP437", "CP850", "CP852", "CP862", "CP866", "ISO-8859-1"}) {
        SCOPED_TRACE(name);
        code_page page = loaded(name);
        for (int code = 0; code < 256; ++code) {
            if (page.characters[code] != no_character) {
                EXPECT_EQ(code_for_character(page, page.characters[code]), code) << code;
            }
        }
    }
}

TEST(code_page, names_that_are_no_one_byte_page_are_refused_with_the_reason) {
    struct refusal_case {
        const char* name;
        const char* reason;
    };
    const refusal_case cases[] = {
        {"NO-SUCH-PAGE", "unknown code page 'NO-SUCH-PAGE'"},
        {"UTF-8", "'UTF-8' is no code page of one byte a character"},
        {"UTF-16LE", "'UTF-16LE' is no code page of one byte a character"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.name);
        code_page page{};
        std::string error;
        EXPECT_FALSE(load_code_page(c.name, &page, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}
