// format_text: plain characters, invalid specifications, valid conversions
// against the C library, and the cut to the buffer.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <string>

#include "textgfx/text.h"

namespace {

constexpr std::size_t print_buffer_bytes = print_text_max_chars + 1;

struct formatted {
    std::string text;
    std::size_t length;
};

formatted format_into_size(std::size_t size, const char* format, ...) {
    std::string buffer(size + 1, '\x55');
    std::va_list args;
    va_start(args, format);
    const std::size_t length = format_text(buffer.data(), size, format, args);
    va_end(args);
    // Nothing past the buffer's size may be touched.
    EXPECT_EQ(buffer[size], '\x55');
    buffer.resize(size);
    return {std::string(buffer.c_str()), length};
}

// The library's own result, cut as print_text's buffer cuts it.
std::string library_format(const char* format, std::va_list args) {
    char buffer[print_buffer_bytes];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    EXPECT_GE(length, 0);
    return buffer;
}

void expect_as_library(const char* format, ...) {
    SCOPED_TRACE(format);
    std::va_list args;
    va_start(args, format);
    std::va_list library_args;
    va_copy(library_args, args);
    char buffer[print_buffer_bytes];
    const std::size_t length = format_text(buffer, sizeof buffer, format, args);
    const std::string expected = library_format(format, library_args);
    va_end(library_args);
    va_end(args);
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(length, expected.size());
}

struct plain_case {
    const char* name;
    const char* format;
    const char* argument; // a string for the format's %s, when it has one
    std::string expected;
};

TEST(format_text, copies_plain_text_and_refuses_invalid_specifications) {
    const plain_case cases[] = {
        {"empty format", "", nullptr, ""},
        {"one character", "A", nullptr, "A"},
        {"lone percent", "%", nullptr, "%"},
        {"percent at the end", "ab%", nullptr, "ab%"},
        {"doubled percent", "%%", nullptr, "%"},
        {"doubled percent in text", "1%%2%%3", nullptr, "1%2%3"},
        {"string", "%s", "abc", "abc"},
        {"title", "This is %s.", "FONT.001", "This is FONT.001."},
        {"control characters and DEL", "\x01\x09\x0a\x1f\x7f", nullptr, "\x01\x09\x0a\x1f\x7f"},
        {"bytes from 0x80 up", "\x80\xc1\xff", nullptr, "\x80\xc1\xff"},
        {"invalid letter then %s", "a%qb%sc", "unused", "a%qb%sc"},
        {"valid before invalid", "%s%k%s", "x", "x%k%s"},
        {"ends after flags", "%-", nullptr, "%-"},
        {"ends after width", "%12", nullptr, "%12"},
        {"ends after point", "%5.", nullptr, "%5."},
        {"ends after size", "%ll", nullptr, "%ll"},
        {"%n is not supported", "%n%s", "unused", "%n%s"},
        {"flag after width", "%5-s", "unused", "%5-s"},
        {"space after width", "%5 s", "unused", "%5 s"},
        {"star then digits", "%*5s", "unused", "%*5s"},
        {"second point", "%.1.2s", "unused", "%.1.2s"},
        {"three h", "%hhhd%s", "unused", "%hhhd%s"},
        {"size that does not fit s", "%hs", "unused", "%hs"},
        {"L before an integer", "%Ld", "unused", "%Ld"},
        {"size before p", "%lp", "unused", "%lp"},
        {"percent after a width", "%5%%s", "unused", "%5%%s"},
        {"control character in a conversion", "%\x01s%s", "unused", "%\x01s%s"},
        {"byte 0x80 in a conversion", "%-\x80s", "unused", "%-\x80s"},
        {"glibc's %m", "%m", nullptr, "%m"},
        {"grouping flag", "%'d", nullptr, "%'d"},
    };
    for (const plain_case& c : cases) {
        SCOPED_TRACE(c.name);
        const formatted result = format_into_size(print_buffer_bytes, c.format, c.argument);
        EXPECT_EQ(result.text, c.expected);
        EXPECT_EQ(result.length, c.expected.size());
    }
}

TEST(format_text, invalid_specification_leaves_later_arguments_unread) {
    // Were the %d after the invalid conversion carried out, it would print 7.
    const formatted result = format_into_size(print_buffer_bytes, "%d%y%d", 5, 7);
    EXPECT_EQ(result.text, "5%y%d");
}

TEST(format_text, valid_conversions_print_as_the_library_does) {
    int sample = 0;
    expect_as_library("%d|%i|%-3d|%3d|%03d", -42, 17, 7, 7, 7);
    expect_as_library("%+d % d %+.0d %.0d|", 5, 5, 0, 0);
    expect_as_library("%u %o %#o %x %#x %X %#X", 4000000000u, 8u, 8u, 0xbeefu, 0xbeefu, 0xbeefu,
                      0u);
    expect_as_library("%hhd %hhu %hd %hu", 300, 300, 70000, 70000);
    expect_as_library("%ld %lu %lld %llx", -1234567890123L, 1234567890123UL, -9000000000000LL,
                      0x123456789abcdefULL);
    expect_as_library("%jd %zu %zd %td %tu", INTMAX_MIN, SIZE_MAX, static_cast<std::ptrdiff_t>(-3),
                      PTRDIFF_MIN, static_cast<std::size_t>(9));
    expect_as_library("%c%c%-3c|%3c", 'A', 'z', 'q', 'r');
    expect_as_library("%5s|%-5s|%.2s|%5.1s|%s", "ab", "ab", "abcdef", "xyz", "");
    // A bare %s is copied without the library; a null one still reads as the
    // library writes it.
    expect_as_library("%s|%s|%s", "\xe9t\xe9 %d", static_cast<const char*>(nullptr), "end");
    expect_as_library("%*d|%-*d|%*d|%.*d|%.*s|%.*d", 5, 42, 5, 42, -5, 42, 4, 9, 2, "abcdef", -1,
                      3);
    expect_as_library("%e %E %.3e %f %F %.2f %10.4f %-10.1f|", 12345.678, 0.000123, 2.5, 3.14159,
                      -0.5, 2.345, 3.14159, 1.25);
    expect_as_library("%g %G %#g %g %a %A %.2a", 100000.0, 1e-10, 1.5, 1e20, 1.0, -0.375, 3.3);
    expect_as_library("%Lf %Le %Lg %La", 1.5L, 1e300L, 0.1L, 2.0L);
    expect_as_library("%f %F %e", std::numeric_limits<double>::infinity(),
                      -std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::quiet_NaN());
    expect_as_library("%p %20p %-20p|", static_cast<void*>(&sample), static_cast<void*>(&sample),
                      static_cast<void*>(nullptr));
    expect_as_library("%lc%ls", static_cast<std::wint_t>(L'w'), L"ide");
    expect_as_library("%-+#08.3x|%0-8d|% +d", 255u, 12, 3);
}

// Every mix of flags, width and precision before each conversion, against
// the library.
TEST(format_text, every_flag_width_and_precision_prints_as_the_library_does) {
    const char flag_chars[] = "-+ #0";
    const char* const widths[] = {"", "1", "9"};
    const char* const precisions[] = {"", ".", ".0", ".3"};
    int sample = 0;
    for (int mask = 0; mask < 32; ++mask) {
        std::string flags;
        for (int bit = 0; bit < 5; ++bit) {
            if ((mask >> bit & 1) != 0) {
                flags.push_back(flag_chars[bit]);
            }
        }
        for (const char* width : widths) {
            for (const char* precision : precisions) {
                const std::string prefix = "[%" + flags + width + precision;
                expect_as_library((prefix + "d]" + prefix + "i]").c_str(), -42, 0);
                expect_as_library(
                    (prefix + "u]" + prefix + "o]" + prefix + "x]" + prefix + "X]").c_str(), 42u,
                    42u, 0u, 0xabcu);
                expect_as_library(
                    (prefix + "e]" + prefix + "E]" + prefix + "f]" + prefix + "F]").c_str(), -1.5e3,
                    2.0e-7, 0.0, 123.456);
                expect_as_library(
                    (prefix + "g]" + prefix + "G]" + prefix + "a]" + prefix + "A]").c_str(), -1.5e3,
                    2.0e-7, 0.0, 123.456);
                expect_as_library((prefix + "Lf]" + prefix + "Lg]").c_str(), 1.25L, 1e-5L);
                expect_as_library((prefix + "c]" + prefix + "s]" + prefix + "p]").c_str(), 'Z',
                                  "hey", static_cast<void*>(&sample));
            }
        }
    }
}

TEST(format_text, large_widths_and_precisions_show_as_the_library_shows_them) {
    // The library's own result for each, within the 251 characters that show.
    expect_as_library("%300s|", "abc");
    expect_as_library("%-300s|", "abc");
    expect_as_library("%0300d", -5);
    expect_as_library("%-300d|", -5);
    expect_as_library("%.300d", 7);
    expect_as_library("%320.300d", 7);
    expect_as_library("%700.600d|", 7);
    expect_as_library("%-700.600d|", 7);
    expect_as_library("%.1500f", 0.1);
    expect_as_library("%1520.1500f", 0.1);
    expect_as_library("%.1500e", 1.0 / 3.0);
    expect_as_library("%.1500g", 0.1);
    expect_as_library("%#1520.1500g", 0.1);
    expect_as_library("%200.1500g", 0.1);
    expect_as_library("%.1500a", 0.1);
    expect_as_library("%.17000Lf", 0.1L);
    expect_as_library("%.1500s", "short");
}

TEST(format_text, huge_widths_and_precisions_fill_the_buffer) {
    // The library would spend seconds on these; only the first 251 characters
    // can show.
    struct huge_case {
        const char* name;
        const char* format;
        std::string expected;
    };
    const huge_case cases[] = {
        {"huge width", "%2000000000d", std::string(251, ' ')},
        {"huge width, left", "%-2000000000d|", "1" + std::string(250, ' ')},
        {"huge precision", "%.2000000000d", std::string(251, '0')},
        {"width ten over a huge precision", "%2000000010.2000000000d",
         std::string(10, ' ') + std::string(241, '0')},
        {"width past INT_MAX", "%99999999999d", std::string(251, ' ')},
    };
    for (const huge_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(format_into_size(print_buffer_bytes, c.format, 1).text, c.expected);
    }
    EXPECT_EQ(format_into_size(print_buffer_bytes, "%.2000000000f", 1.0).text,
              "1." + std::string(249, '0'));
    EXPECT_EQ(format_into_size(print_buffer_bytes, "%-2000000000.2000000000Lf|", 1.0L).text,
              "1." + std::string(249, '0'));
}

TEST(format_text, cuts_to_one_less_than_the_size_and_ends_with_nul) {
    struct cut_case {
        const char* name;
        std::size_t size;
        const char* format;
        std::string expected;
    };
    const std::string long_text(300, 'x');
    const cut_case cases[] = {
        {"room for the NUL only", 1, "abc", ""},
        {"plain text", 4, "abcdef", "abc"},
        {"within a conversion", 4, "%s", "abc"},
        {"within a padded string", 4, "%8s", "  a"},
        {"invalid conversion with its rest", 4, "a%qbcdef", "a%q"},
        {"exactly fitting", 4, "abc", "abc"},
        {"print_text's buffer", print_buffer_bytes, long_text.c_str(), std::string(251, 'x')},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.name);
        const formatted result = format_into_size(c.size, c.format, "abcdef", 42);
        EXPECT_EQ(result.text, c.expected);
        EXPECT_EQ(result.length, c.expected.size());
    }
}

std::size_t format_with_size_zero(char* buffer, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::size_t length = format_text(buffer, 0, format, args);
    va_end(args);
    return length;
}

TEST(format_text, size_zero_writes_nothing) {
    char byte = 'k';
    EXPECT_EQ(format_with_size_zero(&byte, "abc"), 0u);
    EXPECT_EQ(byte, 'k');
}

} // namespace
