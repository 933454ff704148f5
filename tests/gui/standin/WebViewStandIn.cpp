// Stands in for the web engine's child process in the page tests: started as the engine is, with
// its input and output descriptors as the last two arguments, it speaks the engine's frames (a
// native size_t length, then JSON) without any window system.
//
//   WebViewStandIn MODE IN OUT
//   serve      sends window 42, answers goToURL with pageAboutToLoad, and once allowed finishes the
//              page (or fails it when its address holds "unreachable"); exits on quit
//   late:FD    as serve, once a byte can be read from FD
//   stubborn   as serve, but stays on after quit until a signal ends it
//   displace   as serve, but the first data: page is displaced by the engine's own error page, which
//              finishes under the failed address
//   die        exits at once, without a window
//   nowindow   sends window 0 (an engine without its libraries), then waits for quit
//   silent     sends nothing, reads until quit
//   toolong    sends window 42, then a frame longer than any the editor reads
//
// With TOVA_STANDIN_LOG set, each command received is appended to that file as "cmd url".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
constexpr long long kDecisionId = 140737488355327LL; // as large as the engine's pointers

int in = -1, out = -1;

bool readAll(int fd, void* to, size_t size)
{
    auto* at = static_cast<char*>(to);
    while (size > 0)
    {
        const auto n = read(fd, at, size);
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

void writeAll(const void* from, size_t size)
{
    auto* at = static_cast<const char*>(from);
    while (size > 0)
    {
        const auto n = write(out, at, size);
        if (n <= 0)
            std::exit(2);
        at += n;
        size -= size_t(n);
    }
}

void sendWindow(unsigned long window)
{
    writeAll(&window, sizeof window);
}

std::string quoted(const std::string& text)
{
    std::string q = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

void send(const std::string& cmd, const std::string& params)
{
    const std::string json = "{\"cmd\": " + quoted(cmd) + ", \"params\": {" + params + "}}";
    const size_t length = json.size();
    writeAll(&length, sizeof length);
    writeAll(json.data(), json.size());
}

// The value after "key": in flat JSON: a string (unquoted, escapes undone) or a bare word.
std::string field(const std::string& json, const std::string& key)
{
    auto at = json.find("\"" + key + "\"");
    if (at == std::string::npos)
        return {};
    at = json.find(':', at) + 1;
    while (json[at] == ' ')
        ++at;
    std::string value;
    if (json[at] != '"')
    {
        while (at < json.size() && json[at] != ',' && json[at] != '}' && json[at] != ' ')
            value += json[at++];
        return value;
    }
    for (++at; at < json.size() && json[at] != '"'; ++at)
    {
        if (json[at] == '\\')
            ++at;
        value += json[at];
    }
    return value;
}

void log(const std::string& cmd, const std::string& url)
{
    if (const char* path = std::getenv("TOVA_STANDIN_LOG"))
        if (FILE* f = std::fopen(path, "a"))
        {
            std::fprintf(f, "%s %s\n", cmd.c_str(), url.c_str());
            std::fclose(f);
        }
}

int serve(bool leaveOnQuit, bool displace = false)
{
    std::string page, failed;
    for (;;)
    {
        size_t length = 0;
        if (!readAll(in, &length, sizeof length))
            return 0;
        std::string json(length, '\0');
        if (!readAll(in, json.data(), length))
            return 0;
        const auto cmd = field(json, "cmd");
        const auto url = field(json, "url");
        log(cmd, url);
        if (cmd == "quit" && leaveOnQuit)
            return 0;
        if (cmd == "goToURL")
        {
            page = url;
            send("pageAboutToLoad",
                 "\"url\": " + quoted(url) + ", \"decision_id\": " + std::to_string(kDecisionId));
        }
        else if (cmd == "decision" && field(json, "decision_id") == std::to_string(kDecisionId) &&
                 field(json, "allow") == "true")
        {
            if (page.find("unreachable") != std::string::npos && page.rfind("data:", 0) != 0)
            {
                failed = page;
                send("pageLoadHadNetworkError", "\"error\": \"Could not connect\"");
            }
            else if (displace && page.rfind("data:", 0) == 0)
            {
                displace = false;
                send("pageLoadHadNetworkError", "\"error\": \"Load request cancelled\"");
                send("pageFinishedLoading", "\"url\": " + quoted(failed));
            }
            else
                send("pageFinishedLoading", "\"url\": " + quoted(page));
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 1;
    const std::string mode = argv[1];
    in = std::atoi(argv[argc - 2]);
    out = std::atoi(argv[argc - 1]);
    if (mode == "die")
        return 3;
    if (mode.rfind("late:", 0) == 0)
    {
        char gate = 0;
        if (read(std::atoi(mode.c_str() + 5), &gate, 1) != 1)
            return 1;
    }
    if (mode == "silent")
        return serve(true);
    if (mode == "nowindow")
    {
        sendWindow(0);
        return serve(true);
    }
    sendWindow(42);
    if (mode == "toolong")
    {
        const size_t length = size_t(1) << 30;
        writeAll(&length, sizeof length);
        return serve(true);
    }
    return serve(mode != "stubborn", mode == "displace");
}
