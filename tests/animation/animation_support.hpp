#pragma once
// What the animation tests share: the names they use and a capability list with everything.
#include <vector>

#include "animation/animation.hpp"

namespace zarnwick::animation {
using adapters::capabilities::Supported;
using design::logo::AnimationTransition;
using design::logo::AnimationType;
using design::logo::LogoMode;

inline const std::vector<FeatureSupport> kAll = {{Supported{}, "animation.startup", "", 0},
                                                 {Supported{}, "logo.ascii_generator", "", 0}};
}  // namespace zarnwick::animation
