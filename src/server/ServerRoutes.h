#pragma once

#include "server/ServerSettings.h"

namespace httplib
{
class Server;
}

namespace tova::server
{

// Every request the program makes, answered from the release folder; each request is logged to
// stdout.
void addRoutes(httplib::Server& server, const ServerSettings& settings);

} // namespace tova::server
