// stb_image_write, compiled in once from its header: the PNG picture encodes
// with it, and the kitty picture is packed with its deflate. Being part of the
// program, it costs no run a library to load.
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
