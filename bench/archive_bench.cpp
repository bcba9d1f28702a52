// Micro-benchmarks of the archive decoders on the real games beside the
// project: the LZW decoder on the largest LZW resource of them all, side by
// side with the floor's plain C decoder on the same bytes, and the DCL
// decoder on every DCL resource. bench/run runs the LZW pair in rounds for
// its ratio; run alone, it prints them all.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/compression.h"
#include "archive/dcl.h"
#include "archive/game_folder.h"
#include "archive/lzw.h"
#include "archive/resource_map.h"
#include "archive/volume.h"
#include "floor_lzw.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

struct packed_resource {
    std::string name; // game/type.number
    compression_kind kind;
    bytes packed;
    std::size_t unpacked_size;
};

std::vector<packed_resource> packed_resources_of_the_games() {
    std::vector<packed_resource> found;
    const fs::path games = fs::path(GLYMMER_SOURCE_DIR) / ".." / "shared" / "games";
    std::error_code error;
    for (const auto& game : fs::directory_iterator(games, error)) {
        game_folder folder;
        if (!game.is_directory() || !open_game_folder(game.path().string(), &folder)) {
            continue;
        }
        std::string map_name = find_game_file(folder, "resource.map");
        bytes map_bytes;
        resource_map map;
        if (map_name.empty() ||
            !read_game_file((game.path() / map_name).string(), max_map_size, &map_bytes).empty() ||
            !read_resource_map(map_bytes.data(), map_bytes.size(), &map).empty()) {
            continue;
        }
        volume_set volumes;
        for (const map_entry& entry : map.entries) {
            located_resource resource;
            if (!locate_resource(folder, map.layout, entry, &volumes, &resource).empty()) {
                continue;
            }
            compression_kind kind = compression_of(map.layout, resource.header.method);
            if (kind != compression_lzw && kind != compression_dcl) {
                continue;
            }
            packed_resource r{
                game.path().filename().string() + "/" + resource_type_name(entry.type) + "." +
                    std::to_string(entry.number),
                kind, bytes(resource.header.packed_size), resource.header.unpacked_size};
            std::ifstream volume(resource.volume_path, std::ios::binary);
            volume.seekg(static_cast<std::streamoff>(resource.stream_at));
            volume.read(reinterpret_cast<char*>(r.packed.data()),
                        static_cast<std::streamsize>(r.packed.size()));
            if (volume) {
                found.push_back(std::move(r));
            }
        }
        close_volumes(&volumes);
    }
    return found;
}

void unpack_lzw(benchmark::State& state, const packed_resource* resource) {
    bytes out(resource->unpacked_size);
    for (auto _ : state) {
        decode_result result =
            decode_lzw(resource->packed.data(), resource->packed.size(), out.data(), out.size());
        benchmark::DoNotOptimize(result.made);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(resource->unpacked_size));
}

void unpack_lzw_floor(benchmark::State& state, const packed_resource* resource) {
    bytes out(resource->unpacked_size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            floor_lzw(resource->packed.data(), resource->packed.size(), out.data(), out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(resource->unpacked_size));
}

void unpack_every_dcl(benchmark::State& state, const std::vector<const packed_resource*>* all) {
    std::size_t largest = 0;
    std::int64_t total = 0;
    for (const packed_resource* r : *all) {
        largest = std::max(largest, r->unpacked_size);
        total += static_cast<std::int64_t>(r->unpacked_size);
    }
    bytes out(largest);
    for (auto _ : state) {
        for (const packed_resource* r : *all) {
            decode_result result =
                decode_dcl(r->packed.data(), r->packed.size(), out.data(), r->unpacked_size);
            benchmark::DoNotOptimize(result.made);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * total);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<packed_resource> resources = packed_resources_of_the_games();
    const packed_resource* largest_lzw = nullptr;
    std::vector<const packed_resource*> dcl;
    for (const packed_resource& r : resources) {
        if (r.kind == compression_lzw &&
            (largest_lzw == nullptr || r.unpacked_size > largest_lzw->unpacked_size)) {
            largest_lzw = &r;
        }
        if (r.kind == compression_dcl) {
            dcl.push_back(&r);
        }
    }
    if (largest_lzw == nullptr) {
        std::fprintf(stderr, "archive_bench: no LZW resource in the games beside the project\n");
        return 1;
    }
    // The floor must make the same bytes, or the ratio compares unlike work.
    bytes ours(largest_lzw->unpacked_size);
    bytes floor(largest_lzw->unpacked_size);
    decode_result result = decode_lzw(largest_lzw->packed.data(), largest_lzw->packed.size(),
                                      ours.data(), ours.size());
    std::size_t floor_made = floor_lzw(largest_lzw->packed.data(), largest_lzw->packed.size(),
                                       floor.data(), floor.size());
    if (result.status != decode_ok || floor_made != floor.size() || ours != floor) {
        std::fprintf(stderr, "archive_bench: the floor's LZW disagrees on %s\n",
                     largest_lzw->name.c_str());
        return 1;
    }
    std::fprintf(stderr, "largest LZW resource: %s, %zu bytes packed, %zu unpacked\n",
                 largest_lzw->name.c_str(), largest_lzw->packed.size(), largest_lzw->unpacked_size);

    benchmark::RegisterBenchmark("lzw/largest/glymmer", unpack_lzw, largest_lzw);
    benchmark::RegisterBenchmark("lzw/largest/floor", unpack_lzw_floor, largest_lzw);
    if (!dcl.empty()) {
        benchmark::RegisterBenchmark("dcl/every_resource/glymmer", unpack_every_dcl, &dcl);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
