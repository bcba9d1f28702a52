#include "support/bdf_support.h"

#include <string>

byte_vector sci_file_of(int line_height, const std::vector<sci_glyph>& glyphs) {
    byte_vector bytes(8 + 2 * glyphs.size(), 0);
    bytes[0] = 0x87;
    put_le16(bytes, 4, static_cast<std::uint16_t>(glyphs.size()));
    put_le16(bytes, 6, static_cast<std::uint16_t>(line_height));
    for (std::size_t code = 0; code < glyphs.size(); ++code) {
        put_le16(bytes, 8 + 2 * code, static_cast<std::uint16_t>(bytes.size() - 2));
        bytes.push_back(static_cast<std::uint8_t>(glyphs[code].width));
        bytes.push_back(static_cast<std::uint8_t>(glyphs[code].height));
        bytes.insert(bytes.end(), glyphs[code].rows.begin(), glyphs[code].rows.end());
    }
    return bytes;
}

std::string bdf_text_of(int ascent, int descent, const std::vector<bdf_test_glyph>& glyphs) {
    std::string text = "STARTFONT 2.1\nFONT -test-test-Medium-R-Normal--8-80-72-72-P-50-ISO8859-1\n"
                       "SIZE 8 72 72\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 2\n";
    text += "FONT_ASCENT " + std::to_string(ascent) + "\nFONT_DESCENT " + std::to_string(descent) +
            "\nENDPROPERTIES\n";
    text += "CHARS " + std::to_string(glyphs.size()) + "\n";
    for (const bdf_test_glyph& glyph : glyphs) {
        text += "STARTCHAR g" + std::to_string(glyph.code) + "\nENCODING " +
                std::to_string(glyph.code) + "\nSWIDTH 500 0\nDWIDTH " +
                std::to_string(glyph.dwidth) + " 0\nBBX " + std::to_string(glyph.width) + " " +
                std::to_string(glyph.height) + " " + std::to_string(glyph.x) + " " +
                std::to_string(glyph.y) + "\nBITMAP\n";
        for (const std::string& row : glyph.rows) {
            text += row + "\n";
        }
        text += "ENDCHAR\n";
    }
    return text + "ENDFONT\n";
}
