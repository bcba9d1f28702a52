#include "support/real_games.h"

#include <gtest/gtest.h>

#include <fstream>

#include "archive/game_folder.h"
#include "archive/resource_map.h"

namespace fs = std::filesystem;

namespace {

// The resources of one game, each read from its volume and visited.
void visit_game(const fs::path& game, const game_folder& folder,
                const std::function<void(const packed_resource&)>& visit) {
    std::string map_name = find_game_file(folder, "resource.map");
    if (map_name.empty()) {
        return;
    }
    byte_vector map_bytes = read_file(game / map_name);
    resource_map map;
    ASSERT_EQ(read_resource_map(map_bytes.data(), map_bytes.size(), &map), "");
    volume_set volumes;
    for (const map_entry& entry : map.entries) {
        located_resource resource;
        ASSERT_EQ(locate_resource(folder, map.layout, entry, &volumes, &resource), "");
        if (resource.header.method == 0) {
            continue;
        }
        std::ifstream volume(resource.volume_path, std::ios::binary);
        byte_vector packed(resource.header.packed_size);
        volume.seekg(static_cast<std::streamoff>(resource.stream_at));
        volume.read(reinterpret_cast<char*>(packed.data()),
                    static_cast<std::streamsize>(packed.size()));
        ASSERT_TRUE(volume) << resource.volume_path;
        std::string name = game.filename().string() + ": " + resource_type_name(entry.type) + "." +
                           std::to_string(entry.number) + ", method " +
                           std::to_string(resource.header.method);
        visit({name, resource, packed});
    }
    close_volumes(&volumes);
}

} // namespace

fs::path real_games_dir() {
    return source_dir() / ".." / "shared" / "games";
}

bool visit_real_packed_resources(const std::function<void(const packed_resource&)>& visit) {
    std::error_code error;
    if (!fs::is_directory(real_games_dir(), error)) {
        return false;
    }
    for (const auto& game : fs::directory_iterator(real_games_dir(), error)) {
        game_folder folder;
        if (game.is_directory() && open_game_folder(game.path().string(), &folder)) {
            visit_game(game.path(), folder, visit);
        }
    }
    return true;
}
