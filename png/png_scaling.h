// Which pixel of the source each pixel of a scaled picture shows: nearest
// neighbour, as the terminal pictures show the frame and as --scale blows
// a picture up. A source side of S shown as a picture side of P:
//
//   source pixel s covers picture pixels floor(s*P/S) .. floor((s+1)*P/S)-1
//
// so that at P = N*S every source pixel is an N-pixel run, and from P >= S
// on every source pixel shows. Below that some spans are empty and their
// pixels drop out.
#pragma once

#include <vector>

// The source pixel shown at each of the picture_side pixels, in order: the
// one whose span holds it. Both sides at least 1.
std::vector<int> nearest_sources(int source_side, int picture_side);
