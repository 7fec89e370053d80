#pragma once
// Designs for the document tests: one with every section set, and random ones.
#include <cstdint>
#include <random>

#include "design/document/document.hpp"

namespace zarnwick::design::fixtures {

// Every section and optional member set, unknown members at the three levels that keep them.
document::DesignModel full_design();

// A design with random values in every section (finite numbers only).
document::DesignModel random_design(std::mt19937_64& rng);

}  // namespace zarnwick::design::fixtures
