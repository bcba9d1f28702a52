// A file's name, or any other outside text, made safe to show in a message:
// the name is outside input, and its bytes could otherwise drive the
// terminal that shows the message (an escape sequence in a font's name).
#pragma once

#include <string>
#include <string_view>

// The text as it is where every character prints; otherwise in the escapes
// of the GNU tools' quoting (ls -b): \a \b \t \n \v \f \r, and every other
// control character (C0, DEL and the C1 controls) and every byte that is not
// part of valid UTF-8 as a backslash and three octal digits. Printable UTF-8
// characters stay as they are, and so does a backslash: a whole message goes
// through here, and text that a reader already made printable (a BDF line's
// "\x1B") must not change.
std::string quote_name(std::string_view text);
