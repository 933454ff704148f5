#pragma once

#include "core/ServerRequests.h"

// The maker's firmware and application server. Every request of the program is a plain HTTP GET
// below one base address, chosen by tova::serverBaseAddress (core/ServerRequests.h): the command
// line's --server URL, else the settings key "serverAddress", else the local tova-server.
