#pragma once

namespace tova
{

// The maker's firmware and application server. Every request of the program is a plain HTTP
// GET below this address.
constexpr const char* kServerBase = "http://update.zan-tova.invalid/";

} // namespace tova
