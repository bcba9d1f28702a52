// The real game folders beside the project (../shared/games), for the tests
// that run the decoders over every packed resource they hold.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "archive/volume.h"
#include "support/test_support.h"

std::filesystem::path real_games_dir();

// One packed resource of a real game, its stream as its volume holds it. The
// resource's volume stays open while the visit runs.
struct packed_resource {
    std::string name; // "kq4-tbor: pic.12, method 1", for failure messages
    const located_resource& resource;
    const byte_vector& packed;
};

// Visits every resource whose method is not 0 (stored) in every game folder
// with a map, in folder order. A map, header or volume that does not read is
// a test failure. Returns false when there are no games beside the project.
bool visit_real_packed_resources(const std::function<void(const packed_resource&)>& visit);
