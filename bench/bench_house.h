// The house both navigation benchmarks walk (navigation_grid_bench on the bare path
// search, navigation_bench as whole runtime frames): 40 x 30, six rooms joined
// by doorways 1.2 wide, furniture; 30 boxes in all. One list, so the two
// measure the same floor.
#pragma once

#include <vector>

namespace bench {

struct HouseBox {
    float x, z;           // the centre on the floor
    float sizeX, height, sizeZ;
    float yaw;            // degrees
};

inline std::vector<HouseBox> house() {
    auto wallX = [](float x, float z0, float z1) { return HouseBox{x, (z0 + z1) / 2, 0.2f, 1.5f, z1 - z0, 0}; };
    auto wallZ = [](float z, float x0, float x1) { return HouseBox{(x0 + x1) / 2, z, x1 - x0, 1.5f, 0.2f, 0}; };
    return {
        // Outer walls.
        wallZ(0.1f, 0, 40), wallZ(29.9f, 0, 40), wallX(0.1f, 0, 30), wallX(39.9f, 0, 30),
        // Inner walls, doorways 1.2 wide.
        wallX(13, 0, 6), wallX(13, 7.2f, 22), wallX(13, 23.2f, 30),
        wallX(27, 0, 9), wallX(27, 10.2f, 19), wallX(27, 20.2f, 30),
        wallZ(15, 0, 5), wallZ(15, 6.2f, 19), wallZ(15, 20.2f, 33), wallZ(15, 34.2f, 40),
        // Furniture.
        {4, 4, 2.0f, 0.8f, 4.0f, 0},      // bed
        {9, 10, 2.4f, 0.8f, 1.0f, 30},    // sofa
        {7, 5, 1.0f, 0.8f, 1.0f, 45},     // armchair
        {20, 5, 3.0f, 0.8f, 2.0f, 0},     // table
        {18, 10, 1.6f, 0.8f, 0.6f, -20},  // cabinet
        {23, 12, 1.2f, 0.8f, 1.2f, 0},    // plant
        {33, 4, 4.0f, 0.8f, 0.8f, 0},     // counter
        {35, 10, 2.0f, 0.8f, 2.0f, 15},   // island
        {30, 12, 0.8f, 0.8f, 0.8f, 0},    // stool
        {5, 22, 3.0f, 0.8f, 1.6f, 0},     // desk
        {9, 26, 1.0f, 0.8f, 3.0f, 60},    // shelf
        {20, 21, 4.0f, 0.8f, 2.0f, 10},   // dining table
        {16, 27, 1.2f, 0.8f, 1.2f, 0},    // chest
        {24, 25, 2.0f, 0.8f, 0.8f, -35},  // bench
        {33, 22, 3.6f, 0.8f, 2.0f, 0},    // bath
        {37, 27, 1.0f, 0.8f, 1.0f, 0},    // basin
    };
}

}  // namespace bench
