// The formatter behind print_text. Valid conversions are handed one at a time
// to the C library, so they read as printf's do; the formatter's own work is
// the walk over the format, which differs from the library's in one point: a
// '%' that begins no valid conversion is written as it stands, with the whole
// rest of the format after it, and formatting ends there.
//
// A conversion specification, as accepted here:
//
//   %  [flags - + space # 0]  [width: digits or *]  [. precision: digits or *]
//      [size: hh h l ll L j z t]  conversion: d i o u x X c s p e E f F g G a A
//
// and "%%" for one percent sign. %n is not supported and counts as invalid,
// as does a size that does not fit its conversion (%hs, %Ld, %lp, ...).
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <type_traits>
#include <utility>

#include "textgfx/text.h"

namespace {

enum value_size {
    size_none,
    size_char,
    size_short,
    size_long,
    size_long_long,
    size_long_double,
    size_intmax,
    size_size,
    size_ptrdiff,
};

// No width or precision was given.
constexpr long long absent = -1;

struct conversion_request {
    bool left_justify = false;
    bool plus_sign = false;
    bool space_sign = false;
    bool alternate_form = false;
    bool zero_pad = false;
    long long width = absent;
    long long precision = absent;
    value_size size = size_none;
    char conversion = '\0';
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

bool read_flag(char c, conversion_request& request) {
    switch (c) {
    case '-':
        request.left_justify = true;
        return true;
    case '+':
        request.plus_sign = true;
        return true;
    case ' ':
        request.space_sign = true;
        return true;
    case '#':
        request.alternate_form = true;
        return true;
    case '0':
        request.zero_pad = true;
        return true;
    default:
        return false;
    }
}

value_size read_size(const char*& at) {
    switch (*at) {
    case 'h':
        ++at;
        if (*at == 'h') {
            ++at;
            return size_char;
        }
        return size_short;
    case 'l':
        ++at;
        if (*at == 'l') {
            ++at;
            return size_long_long;
        }
        return size_long;
    case 'L':
        ++at;
        return size_long_double;
    case 'j':
        ++at;
        return size_intmax;
    case 'z':
        ++at;
        return size_size;
    case 't':
        ++at;
        return size_ptrdiff;
    default:
        return size_none;
    }
}

bool is_integer_conversion(char c) {
    return std::strchr("diouxX", c) != nullptr && c != '\0';
}
bool is_float_conversion(char c) {
    return std::strchr("eEfFgGaA", c) != nullptr && c != '\0';
}

// Whether the size may stand before the conversion. The combinations the C
// library leaves undefined are refused, so every argument is read with the
// type the library would read it with.
bool fits_size(value_size size, char conversion) {
    if (is_integer_conversion(conversion)) {
        return size != size_long_double;
    }
    if (is_float_conversion(conversion)) {
        return size == size_none || size == size_long || size == size_long_double;
    }
    if (conversion == 'c' || conversion == 's') {
        return size == size_none || size == size_long;
    }
    return conversion == 'p' && size == size_none;
}

// Reads one specification that starts after its '%'. On success at points
// past the conversion character; a '*' takes its int from args.
bool read_conversion(const char*& at, conversion_request& request, std::va_list& args) {
    while (read_flag(*at, request)) {
        ++at;
    }
    if (*at == '*') {
        ++at;
        const int width = va_arg(args, int);
        // A negative width from the arguments means left-justify.
        request.left_justify = request.left_justify || width < 0;
        request.width = width < 0 ? -static_cast<long long>(width) : width;
        request.width = request.width > INT_MAX ? INT_MAX : request.width;
    } else if (is_digit(*at)) {
        request.width = read_number(at);
    }
    if (*at == '.') {
        ++at;
        if (*at == '*') {
            ++at;
            const int precision = va_arg(args, int);
            // A negative precision from the arguments counts as none.
            request.precision = precision < 0 ? absent : precision;
        } else {
            request.precision = read_number(at);
        }
    }
    request.size = read_size(at);
    const char conversion = *at;
    if (conversion == '\0' ||
        !(is_integer_conversion(conversion) || is_float_conversion(conversion) ||
          conversion == 'c' || conversion == 's' || conversion == 'p')) {
        return false;
    }
    if (!fits_size(request.size, conversion)) {
        return false;
    }
    request.conversion = conversion;
    ++at;
    return true;
}

const char* size_letters(value_size size) {
    switch (size) {
    case size_char:
        return "hh";
    case size_short:
        return "h";
    case size_long:
        return "l";
    case size_long_long:
        return "ll";
    case size_long_double:
        return "L";
    case size_intmax:
        return "j";
    case size_size:
        return "z";
    case size_ptrdiff:
        return "t";
    case size_none:
        break;
    }
    return "";
}

// The conversion request as one printf format of a single conversion.
void write_single_format(const conversion_request& request, char* out, std::size_t out_size) {
    char flags[6] = {};
    std::size_t count = 0;
    for (const auto& [on, flag] :
         {std::pair{request.left_justify, '-'}, std::pair{request.plus_sign, '+'},
          std::pair{request.space_sign, ' '}, std::pair{request.alternate_form, '#'},
          std::pair{request.zero_pad, '0'}}) {
        if (on) {
            flags[count++] = flag;
        }
    }
    char width[16] = {};
    if (request.width != absent) {
        std::snprintf(width, sizeof width, "%lld", request.width);
    }
    char precision[16] = {};
    if (request.precision != absent) {
        std::snprintf(precision, sizeof precision, ".%lld", request.precision);
    }
    std::snprintf(out, out_size, "%%%s%s%s%s%c", flags, width, precision,
                  size_letters(request.size), request.conversion);
}

// The library pads and prints however many characters a width or precision
// asks for, which for the largest ones takes seconds; only the first
// room_left characters can show. A precision past what a value can need adds
// only zeros, so it is lowered to a bound that still fills the room, and the
// width lowered by the same amount keeps the padding the same. A width that
// pads more than the room is lowered to one that pads exactly the room.
//
// The bounds: an integer has at most 64 digits; the exact decimal expansion
// of a double ends within 1,100 digits, that of a long double within 16,500.
long long precision_bound(const conversion_request& request, std::size_t room) {
    const long long base = static_cast<long long>(room);
    if (is_integer_conversion(request.conversion)) {
        return base + 64;
    }
    if (is_float_conversion(request.conversion)) {
        return base + (request.size == size_long_double ? 16500 : 1100);
    }
    return absent;
}

// Whether a precision beyond the value's own digits lengthens the text by
// one zero a step. %g drops its trailing zeros unless '#' keeps them.
bool precision_adds_zeros(const conversion_request& request) {
    const bool is_g = request.conversion == 'g' || request.conversion == 'G';
    return !is_g || request.alternate_form;
}

void bound_precision(conversion_request& request, std::size_t room) {
    const long long bound = precision_bound(request, room);
    if (bound == absent || request.precision <= bound) {
        return;
    }
    const long long dropped = request.precision - bound;
    request.precision = bound;
    if (request.width != absent && precision_adds_zeros(request)) {
        request.width = request.width > dropped ? request.width - dropped : absent;
    }
}

template <typename value_type>
void put_converted(text_sink& sink, conversion_request request, value_type value) {
    char format[48];
    bound_precision(request, room_left(sink));
    if (request.width != absent && request.width > static_cast<long long>(room_left(sink))) {
        conversion_request bare = request;
        bare.width = absent;
        write_single_format(bare, format, sizeof format);
        const int bare_length = std::snprintf(nullptr, 0, format, value);
        if (bare_length >= 0) {
            const long long widest = bare_length + static_cast<long long>(room_left(sink));
            request.width = request.width < widest ? request.width : widest;
        }
    }
    write_single_format(request, format, sizeof format);
    const int length = std::snprintf(sink.buffer + sink.length, room_left(sink) + 1, format, value);
    // A conversion the library cannot carry out (a wide character with no
    // multibyte form) adds nothing.
    if (length < 0) {
        sink.buffer[sink.length] = '\0';
        return;
    }
    const std::size_t written = static_cast<std::size_t>(length);
    sink.length += written < room_left(sink) ? written : room_left(sink);
}

template <typename signed_type, typename unsigned_type>
void put_integer(text_sink& sink, const conversion_request& request, std::va_list& args) {
    const bool is_signed = request.conversion == 'd' || request.conversion == 'i';
    if (is_signed) {
        put_converted(sink, request, va_arg(args, signed_type));
    } else {
        put_converted(sink, request, va_arg(args, unsigned_type));
    }
}

void put_integer_of_size(text_sink& sink, const conversion_request& request, std::va_list& args) {
    switch (request.size) {
    case size_long:
        put_integer<long, unsigned long>(sink, request, args);
        return;
    case size_long_long:
        put_integer<long long, unsigned long long>(sink, request, args);
        return;
    case size_intmax:
        put_integer<std::intmax_t, std::uintmax_t>(sink, request, args);
        return;
    case size_size:
        put_integer<std::make_signed_t<std::size_t>, std::size_t>(sink, request, args);
        return;
    case size_ptrdiff:
        put_integer<std::ptrdiff_t, std::make_unsigned_t<std::ptrdiff_t>>(sink, request, args);
        return;
    default:
        // hh and h values arrive promoted to int; the library narrows them.
        put_integer<int, unsigned>(sink, request, args);
        return;
    }
}

// A conversion with no flag, width, precision or size.
bool is_bare(const conversion_request& request) {
    return !request.left_justify && !request.plus_sign && !request.space_sign &&
           !request.alternate_form && !request.zero_pad && request.width == absent &&
           request.precision == absent && request.size == size_none;
}

// A bare %s is the string's bytes as they stand, which is all the library
// would write for it; copying them here spares the sheet's title the
// library's whole formatting machinery. A null pointer goes to the library,
// which names it.
void put_bare_string(text_sink& sink, const char* text) {
    if (text == nullptr) {
        put_converted(sink, conversion_request{.conversion = 's'}, text);
        return;
    }
    put_chars(sink, text, std::strlen(text));
}

void put_conversion(text_sink& sink, const conversion_request& request, std::va_list& args) {
    if (is_integer_conversion(request.conversion)) {
        put_integer_of_size(sink, request, args);
    } else if (is_float_conversion(request.conversion)) {
        if (request.size == size_long_double) {
            put_converted(sink, request, va_arg(args, long double));
        } else {
            put_converted(sink, request, va_arg(args, double));
        }
    } else if (request.conversion == 'c') {
        if (request.size == size_long) {
            put_converted(sink, request, va_arg(args, std::wint_t));
        } else {
            put_converted(sink, request, va_arg(args, int));
        }
    } else if (request.conversion == 's') {
        if (request.size == size_long) {
            put_converted(sink, request, va_arg(args, const wchar_t*));
        } else if (is_bare(request)) {
            put_bare_string(sink, va_arg(args, const char*));
        } else {
            put_converted(sink, request, va_arg(args, const char*));
        }
    } else {
        put_converted(sink, request, va_arg(args, void*));
    }
}

// Characters below 0x20 and from 0x80 up can stand nowhere inside a
// specification; read_conversion refuses them because none of them is a flag,
// digit, size or conversion character.
void format_into(text_sink& sink, const char* format, std::va_list& args) {
    const char* at = format;
    while (*at != '\0' && room_left(sink) > 0) {
        const char* plain_end = std::strchr(at, '%');
        if (plain_end == nullptr) {
            put_chars(sink, at, std::strlen(at));
            return;
        }
        put_chars(sink, at, static_cast<std::size_t>(plain_end - at));
        const char* percent = plain_end;
        at = percent + 1;
        if (*at == '%') {
            put_chars(sink, "%", 1);
            ++at;
            continue;
        }
        conversion_request request;
        if (!read_conversion(at, request, args)) {
            put_chars(sink, percent, std::strlen(percent));
            return;
        }
        put_conversion(sink, request, args);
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
