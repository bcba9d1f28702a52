// How much of an SCI font lies outside its file: a font that passes the check
// may still point its glyphs past its end, and those glyphs come out empty or
// cut, so the user is told how many.
#pragma once

// The glyphs of the font that the reader holds that reach past the end of its
// file: those whose entry in the offsets table, either size byte, or any row
// byte lies at or past the end. 0 to 128.
int count_glyphs_past_end();
