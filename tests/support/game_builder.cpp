#include "support/game_builder.h"

#include <algorithm>
#include <cstdio>

#include "fuzz/archive_checks.h"

namespace {

byte_vector pack(const built_resource& resource) {
    switch (resource.method) {
    case 1:
        return encode_lzw_for_test(resource.plain.data(), resource.plain.size(), false);
    case 2:
        return encode_huffman_for_test(resource.plain.data(), resource.plain.size());
    default:
        return resource.plain;
    }
}

void put_word(byte_vector& bytes, unsigned value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The header in the layout's shape, then the packed bytes.
void append_resource(map_layout layout, const built_resource& resource, const byte_vector& packed,
                     byte_vector& volume) {
    bool sci0 = layout == map_sci0 || layout == map_sci01;
    if (sci0) {
        put_word(volume, static_cast<unsigned>(resource.type << 11 | resource.number));
    } else {
        volume.push_back(static_cast<std::uint8_t>(0x80 + resource.type));
        put_word(volume, static_cast<unsigned>(resource.number));
    }
    put_word(volume, static_cast<unsigned>(packed.size() + (layout == map_sci11 ? 0 : 4)));
    put_word(volume, static_cast<unsigned>(resource.plain.size()));
    put_word(volume, static_cast<unsigned>(resource.method));
    volume.insert(volume.end(), packed.begin(), packed.end());
}

} // namespace

built_game build_game(map_layout layout, const std::vector<built_resource>& resources,
                      const std::map<std::size_t, byte_vector>& streams) {
    built_game game;
    game.layout = layout;
    for (std::size_t index = 0; index < resources.size(); ++index) {
        const built_resource& resource = resources[index];
        auto stream = streams.find(index);
        int volume = layout == map_sci11 ? 0 : resource.volume;
        byte_vector& bytes = game.volumes[volume];
        // SCI1.1 maps count offsets in 2-byte units.
        if (layout == map_sci11 && bytes.size() % 2 != 0) {
            bytes.push_back(0);
        }
        game.entries.push_back(
            {resource.type, resource.number, volume, static_cast<std::uint32_t>(bytes.size())});
        append_resource(layout, resource, stream != streams.end() ? stream->second : pack(resource),
                        bytes);
    }
    game.map = write_map_for_test(layout, game.entries);
    return game;
}

void write_game(const built_game& game, const std::filesystem::path& dir, bool capitals) {
    write_file(dir / (capitals ? "RESOURCE.MAP" : "resource.map"), game.map);
    for (const auto& [number, bytes] : game.volumes) {
        char name[32];
        std::snprintf(name, sizeof name, capitals ? "RESOURCE.%03d" : "resource.%03d", number);
        write_file(dir / name, bytes);
    }
}

byte_vector font_resource(int seed, int line_height, int count) {
    sci_font_builder builder;
    for (int code = 0; code < 128; ++code) {
        int width = 1 + (code + seed) % 7;
        int height = 1 + (code * 3 + seed) % 6;
        byte_vector rows = stepped_bytes(static_cast<std::size_t>(height),
                                         static_cast<unsigned>(code * 5 + seed), 29);
        // Only pixels: a real font leaves the bits past a glyph's width 0,
        // and a BDF of the font could not carry them.
        for (std::uint8_t& row : rows) {
            row = static_cast<std::uint8_t>(row & (0xFF00 >> width));
        }
        builder.glyphs[code] = {width, height, rows};
    }
    byte_vector file = builder.build();
    put_le16(file, sci_count_at, static_cast<std::uint16_t>(count));
    put_le16(file, 6, static_cast<std::uint16_t>(line_height));
    return byte_vector(file.begin() + 2, file.end());
}

// Sized whole and copied into: GCC 12 warns falsely (-Warray-bounds) of an
// insert at the end of a vector that began with two bytes.
byte_vector font_file_of(const byte_vector& resource) {
    byte_vector file(2 + resource.size());
    file[0] = 0x87;
    std::copy(resource.begin(), resource.end(), file.begin() + 2);
    return file;
}
