#include "driver/glymmer.h"

int main(int argc, char** argv) {
    return run_glymmer(argc, argv);
}
