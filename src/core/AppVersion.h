/*
 * Application name and version text, fixed at compile time.
 */
#pragma once

namespace tova
{

constexpr const char* kApplicationName = "Tova Rizi";
constexpr const char* kApplicationVersion = "2.5";

} // namespace tova
