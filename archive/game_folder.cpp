// The folder's entries are read once and searched in memory, so each lookup
// costs no system call and every spelling of a name is found.
#include "archive/game_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_io.h"

namespace {

// Of two spellings of one name, the first in byte order, so that the choice
// does not depend on the order the folder lists them in.
void keep_first_spelling(std::string* kept, const std::string& name) {
    if (kept->empty() || name < *kept) {
        *kept = name;
    }
}

// resource.map, or the NNN of resource.NNN (three digits), for the name in
// small letters.
void note_archive_name(const std::string& name, game_folder* folder) {
    constexpr char prefix[] = "resource.";
    constexpr std::size_t prefix_size = sizeof prefix - 1;
    if (name.size() != prefix_size + 3) {
        return;
    }
    std::string lower = lower_case(name);
    if (lower.compare(0, prefix_size, prefix) != 0) {
        return;
    }
    if (lower.compare(prefix_size, 3, "map") == 0) {
        keep_first_spelling(&folder->map_name, name);
        return;
    }
    int volume = 0;
    for (std::size_t at = prefix_size; at < lower.size(); ++at) {
        if (lower[at] < '0' || lower[at] > '9') {
            return;
        }
        volume = volume * 10 + (lower[at] - '0');
    }
    if (volume < max_volumes) {
        keep_first_spelling(&folder->volume_names[static_cast<std::size_t>(volume)], name);
    }
}

} // namespace

bool open_game_folder(const std::string& path, game_folder* folder) {
    folder->path = path;
    while (folder->path.size() > 1 && folder->path.back() == '/') {
        folder->path.pop_back();
    }
    folder->names.clear();
    folder->map_name.clear();
    folder->volume_names.assign(max_volumes, std::string());
    DIR* directory = opendir(folder->path.c_str());
    if (directory == nullptr) {
        return false;
    }
    while (dirent* entry = readdir(directory)) {
        if (entry->d_name[0] != '.') {
            folder->names.emplace_back(entry->d_name);
            note_archive_name(folder->names.back(), folder);
        }
    }
    closedir(directory);
    return true;
}

const std::string& find_volume_file(const game_folder& folder, int volume) {
    static const std::string none;
    if (volume < 0 || static_cast<std::size_t>(volume) >= folder.volume_names.size()) {
        return none;
    }
    return folder.volume_names[static_cast<std::size_t>(volume)];
}

std::string lower_case(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string find_game_file(const game_folder& folder, const std::string& lower_name) {
    for (const std::string& name : folder.names) {
        if (lower_case(name) == lower_name) {
            return name;
        }
    }
    return {};
}

std::string open_for_reading(const std::string& path, open_file* file) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer for ever;
    // reads of a regular file do not heed the flag.
    file->descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file->descriptor < 0) {
        return path + ": " + std::strerror(errno);
    }
    struct stat status;
    if (fstat(file->descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close_file(file);
        return path + ": not a regular file";
    }
    file->size = static_cast<std::uint64_t>(status.st_size);
    return {};
}

void close_file(open_file* file) {
    if (file->descriptor >= 0) {
        close(file->descriptor);
    }
    file->descriptor = -1;
}

bool read_at(const open_file& file, std::uint64_t offset, std::size_t size, std::uint8_t* bytes) {
    return read_all_at(file.descriptor, bytes, size, offset) == static_cast<ssize_t>(size);
}

std::string read_game_file(const std::string& path, std::size_t max_size,
                           std::vector<std::uint8_t>* bytes) {
    open_file file;
    std::string problem = open_for_reading(path, &file);
    if (!problem.empty()) {
        return problem;
    }
    // The size is checked before anything is allocated, so a huge file
    // costs no memory.
    if (file.size > max_size) {
        close_file(&file);
        return path + ": too large (" + std::to_string(file.size) + " bytes, at most " +
               std::to_string(max_size) + ")";
    }
    bytes->resize(static_cast<std::size_t>(file.size));
    bool whole = read_at(file, 0, bytes->size(), bytes->data());
    close_file(&file);
    return whole ? std::string() : path + ": read error";
}

std::string read_named_file(const std::string& path, std::size_t max_size,
                            std::vector<std::uint8_t>* bytes) {
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return path + ": " + std::strerror(errno);
    }
    struct stat status;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        close(descriptor);
        return read_game_file(path, max_size, bytes);
    }
    // A pipe's size is known only at its end: it is read one byte past the
    // limit at most, so that a longer stream is refused, not held.
    int error = read_whole_file(descriptor, max_size, bytes);
    close(descriptor);
    if (error != 0) {
        return path + ": read error";
    }
    if (bytes->size() > max_size) {
        bytes->clear();
        return path + ": too large (more than " + std::to_string(max_size) + " bytes)";
    }
    return {};
}
