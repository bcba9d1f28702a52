// The formatter behind print_text. Each valid conversion is handed to the C
// library's vsnprintf, so it reads as printf's does; the formatter's own work
// is the walk over the format, which differs from the library's in one
// point: a '%' that begins no valid conversion is written as it stands, with
// the whole rest of the format after it, and formatting ends there.
//
// A conversion specification, as accepted here:
//
//   %  [flags - + space # 0]  [width: digits or *]  [. precision: digits or *]
//      [size: hh h l ll L j z t]  conversion: d i o u x X c s p e E f F g G a A
//
// and "%%" for one percent sign. %n is not supported and counts as invalid,
// as does a size that does not fit its conversion (%hs, %Ld, %lp, ...), so
// that every argument is read with the type the library reads it with.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "textgfx/text.h"

namespace {

// The type a conversion takes its value as, after the promotions of a
// variadic call.
enum value_type {
    value_int,
    value_long,
    value_long_long,
    value_intmax,
    value_size,
    value_ptrdiff,
    value_double,
    value_long_double,
    value_wint,
    value_pointer,
};

// No width or precision was given.
constexpr long long absent = -1;

struct conversion {
    char flags[6] = {}; // each flag once, as the library takes them
    long long width = absent;
    long long precision = absent;
    char size[3] = {};
    char letter = '\0';
    value_type value = value_int;
};

// Where the formatted text goes: at most size - 1 characters and a NUL.
struct text_sink {
    char* buffer;
    std::size_t size;
    std::size_t length;
};

std::size_t room_left(const text_sink& sink) {
    return sink.size - 1 - sink.length;
}

void put_chars(text_sink& sink, const char* chars, std::size_t count) {
    const std::size_t taken = count < room_left(sink) ? count : room_left(sink);
    std::memcpy(sink.buffer + sink.length, chars, taken);
    sink.length += taken;
    sink.buffer[sink.length] = '\0';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_one_of(char c, const char* set) {
    return c != '\0' && std::strchr(set, c) != nullptr;
}

bool is_integer_letter(char c) {
    return is_one_of(c, "diouxX");
}

bool is_float_letter(char c) {
    return is_one_of(c, "eEfFgGaA");
}

// Digits past INT_MAX change nothing that can show in the buffer, so the
// number stops growing there instead of overflowing.
long long read_number(const char*& at) {
    long long value = 0;
    while (is_digit(*at)) {
        value = value * 10 + (*at - '0');
        if (value > INT_MAX) {
            value = INT_MAX;
        }
        ++at;
    }
    return value;
}

void read_size(const char*& at, char* size) {
    std::size_t count = 0;
    if (is_one_of(*at, "hlLjzt")) {
        size[count++] = *at++;
        if ((size[0] == 'h' || size[0] == 'l') && *at == size[0]) {
            size[count++] = *at++;
        }
    }
    size[count] = '\0';
}

// The type of the conversion's value; false where the size does not fit the
// conversion, which the library leaves undefined.
bool find_value_type(const char* size, char letter, value_type* value) {
    const bool none = size[0] == '\0';
    const bool l = std::strcmp(size, "l") == 0;
    if (is_integer_letter(letter)) {
        // hh and h values arrive promoted to int; the library narrows them.
        const char* const sizes[] = {"", "hh", "h", "l", "ll", "j", "z", "t"};
        const value_type types[] = {value_int,       value_int,    value_int,  value_long,
                                    value_long_long, value_intmax, value_size, value_ptrdiff};
        for (std::size_t at = 0; at < sizeof sizes / sizeof sizes[0]; ++at) {
            if (std::strcmp(size, sizes[at]) == 0) {
                *value = types[at];
                return true;
            }
        }
        return false;
    }
    if (is_float_letter(letter)) {
        *value = std::strcmp(size, "L") == 0 ? value_long_double : value_double;
        return none || l || *value == value_long_double;
    }
    if (letter == 'c') {
        *value = l ? value_wint : value_int;
        return none || l;
    }
    *value = value_pointer;
    return (letter == 's' && (none || l)) || (letter == 'p' && none);
}

// Reads one specification that starts after its '%'. On success at points
// past the conversion letter; a '*' takes its int from args.
bool read_conversion(const char*& at, conversion& spec, std::va_list& args) {
    std::size_t flag_count = 0;
    for (; is_one_of(*at, "-+ #0"); ++at) {
        if (std::strchr(spec.flags, *at) == nullptr) {
            spec.flags[flag_count++] = *at;
        }
    }
    if (*at == '*') {
        ++at;
        const long long width = va_arg(args, int);
        // A negative width from the arguments means left-justify.
        if (width < 0 && std::strchr(spec.flags, '-') == nullptr) {
            spec.flags[flag_count++] = '-';
        }
        spec.width = width < 0 ? (-width > INT_MAX ? INT_MAX : -width) : width;
    } else if (is_digit(*at)) {
        spec.width = read_number(at);
    }
    if (*at == '.') {
        ++at;
        if (*at == '*') {
            ++at;
            const int precision = va_arg(args, int);
            // A negative precision from the arguments counts as none.
            spec.precision = precision < 0 ? absent : precision;
        } else {
            spec.precision = read_number(at);
        }
    }
    read_size(at, spec.size);
    spec.letter = *at;
    if (!is_integer_letter(spec.letter) && !is_float_letter(spec.letter) &&
        !is_one_of(spec.letter, "csp")) {
        return false;
    }
    ++at;
    return find_value_type(spec.size, spec.letter, &spec.value);
}

// The conversion as a format of its own, width and precision as numbers.
void write_format(const conversion& spec, char* out, std::size_t out_size) {
    char width[16] = {};
    if (spec.width != absent) {
        std::snprintf(width, sizeof width, "%lld", spec.width);
    }
    char precision[16] = {};
    if (spec.precision != absent) {
        std::snprintf(precision, sizeof precision, ".%lld", spec.precision);
    }
    std::snprintf(out, out_size, "%%%s%s%s%s%c", spec.flags, width, precision, spec.size,
                  spec.letter);
}

// The library pads and prints however many characters a width or precision
// asks for, which for the largest ones takes seconds or passes what its int
// result can count; only the first room_left characters can show. A
// precision past what a value can need adds only zeros, so it is lowered to
// a bound that still fills the room, and the width lowered by the same
// amount keeps the padding the same.
//
// The bounds: an integer has at most 64 digits; the exact decimal expansion
// of a double ends within 1,100 digits, that of a long double within 16,500.
void bound_precision(conversion& spec, std::size_t room) {
    long long bound = static_cast<long long>(room);
    if (is_integer_letter(spec.letter)) {
        bound += 64;
    } else if (is_float_letter(spec.letter)) {
        bound += spec.value == value_long_double ? 16500 : 1100;
    } else {
        return;
    }
    if (spec.precision <= bound) {
        return;
    }
    const long long dropped = spec.precision - bound;
    spec.precision = bound;
    // %g drops its trailing zeros unless '#' keeps them: there a lower
    // precision shortens nothing.
    const bool adds_zeros = !is_one_of(spec.letter, "gG") || std::strchr(spec.flags, '#');
    if (spec.width != absent && adds_zeros) {
        spec.width = spec.width > dropped ? spec.width - dropped : absent;
    }
}

// Moves args past the conversion's value.
void skip_value(value_type value, std::va_list& args) {
    switch (value) {
    case value_int:
        va_arg(args, int);
        return;
    case value_long:
        va_arg(args, long);
        return;
    case value_long_long:
        va_arg(args, long long);
        return;
    case value_intmax:
        va_arg(args, std::intmax_t);
        return;
    case value_size:
        va_arg(args, std::size_t);
        return;
    case value_ptrdiff:
        va_arg(args, std::ptrdiff_t);
        return;
    case value_double:
        va_arg(args, double);
        return;
    case value_long_double:
        va_arg(args, long double);
        return;
    case value_wint:
        va_arg(args, std::wint_t);
        return;
    case value_pointer:
        va_arg(args, void*);
        return;
    }
}

// The conversion of the value args is at, by the library, into buffer.
int print_value(char* buffer, std::size_t size, const conversion& spec, std::va_list& args) {
    char format[48];
    write_format(spec, format, sizeof format);
    std::va_list value;
    va_copy(value, args);
    const int length = std::vsnprintf(buffer, size, format, value);
    va_end(value);
    return length;
}

void put_conversion(text_sink& sink, conversion spec, std::va_list& args) {
    bound_precision(spec, room_left(sink));
    // A width that pads past the room is lowered to one that fills it.
    if (spec.width != absent && spec.width > static_cast<long long>(room_left(sink))) {
        conversion bare = spec;
        bare.width = absent;
        const int bare_length = print_value(nullptr, 0, bare, args);
        if (bare_length >= 0) {
            const long long widest = bare_length + static_cast<long long>(room_left(sink));
            spec.width = spec.width < widest ? spec.width : widest;
        }
    }
    const int length = print_value(sink.buffer + sink.length, room_left(sink) + 1, spec, args);
    skip_value(spec.value, args);
    // A conversion the library cannot carry out (a wide character with no
    // multibyte form) adds nothing.
    if (length < 0) {
        sink.buffer[sink.length] = '\0';
        return;
    }
    const std::size_t written = static_cast<std::size_t>(length);
    sink.length += written < room_left(sink) ? written : room_left(sink);
}

// Characters below 0x20 and from 0x80 up can stand nowhere inside a
// specification; read_conversion refuses them because none of them is a flag,
// digit, size or conversion letter.
void format_into(text_sink& sink, const char* format, std::va_list& args) {
    const char* at = format;
    while (*at != '\0' && room_left(sink) > 0) {
        const char* percent = std::strchr(at, '%');
        if (percent == nullptr) {
            put_chars(sink, at, std::strlen(at));
            return;
        }
        put_chars(sink, at, static_cast<std::size_t>(percent - at));
        at = percent + 1;
        if (*at == '%') {
            put_chars(sink, "%", 1);
            ++at;
            continue;
        }
        conversion spec;
        if (!read_conversion(at, spec, args)) {
            put_chars(sink, percent, std::strlen(percent));
            return;
        }
        put_conversion(sink, spec, args);
    }
}

} // namespace

std::size_t format_text(char* buffer, std::size_t size, const char* format, std::va_list args) {
    if (size == 0) {
        return 0;
    }
    text_sink sink = {buffer, size, 0};
    buffer[0] = '\0';
    std::va_list own_args;
    va_copy(own_args, args);
    format_into(sink, format, own_args);
    va_end(own_args);
    return sink.length;
}
