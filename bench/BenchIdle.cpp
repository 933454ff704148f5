// What the editor costs while it sits idle, against an empty JUCE window of the same size: on
// Linux JUCE repaints on a timer at the display's refresh rate, so the empty window is the floor.
// Starts each program on the same X display, one after the other, lets it settle, and counts
// the CPU time (user + sys, every thread the process ever had) it spends in 10 s of idling.
// Also the time from launching the editor to a keyboard it has read, taken from the moment its
// --snapshot picture appears (the picture is written once the full read has ended; the
// snapshot polls every 100 ms). The CPU figures come in 10 ms clock ticks, so the programs take
// turns for a few rounds and the medians are printed. Without a display it runs itself under
// xvfb-run.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double kIdleSeconds = 10.0;
constexpr double kSettleSeconds = 2.0; // after start-up (or after the read) before counting
constexpr double kReadTimeoutSeconds = 30.0;
constexpr double kGoal = 1.2;
constexpr int kRounds = 3;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void sleepSeconds(double s)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

pid_t launch(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// User + system CPU of the whole process in ms, dead threads included (/proc/PID/stat fields
// 14 and 15, in clock ticks). -1 when the process is gone.
double cpuMs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text))
        return -1.0;
    // The command name may hold blanks: fields are counted after its closing parenthesis.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

bool stillRunning(pid_t pid)
{
    return waitpid(pid, nullptr, WNOHANG) == 0;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 50 && stillRunning(pid); ++i)
        sleepSeconds(0.1);
    if (stillRunning(pid))
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// CPU ms spent by a freshly launched program during kIdleSeconds after settleSeconds.
double idleCpuMs(const std::vector<std::string>& args, double settleSeconds)
{
    const pid_t pid = launch(args);
    if (pid < 0)
        return -1.0;
    sleepSeconds(settleSeconds);
    const double before = cpuMs(pid);
    sleepSeconds(kIdleSeconds);
    const double after = cpuMs(pid);
    const bool alive = stillRunning(pid);
    stop(pid);
    return before >= 0.0 && after >= 0.0 && alive ? after - before : -1.0;
}

// Seconds from launching the editor to its snapshot picture appearing, or -1.
double launchToReadSeconds(const std::string& editor)
{
    char pattern[] = "/tmp/tova-bench-idle-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return -1.0;
    const std::string png = std::string(pattern) + "/read.png";
    const auto start = Clock::now();
    const pid_t pid = launch({editor, "--simulate", "Tova37", "--snapshot", png, "--tab", "4"});
    double seconds = -1.0;
    struct stat info
    {
    };
    while (secondsSince(start) < kReadTimeoutSeconds)
    {
        if (stat(png.c_str(), &info) == 0 && info.st_size > 0)
        {
            seconds = secondsSince(start);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop(pid);
    std::remove(png.c_str());
    rmdir(pattern);
    return seconds;
}
} // namespace

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0)
    {
        // A display of the editor's kind: 24-bit colour, room for the window.
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                const_cast<char*>("-s"), const_cast<char*>("-screen 0 1280x1024x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::perror("bench_idle: xvfb-run");
        return 2;
    }

    const std::string editor = TOVA_RIZI_BINARY;
    const std::string empty = IDLE_EMPTY_WINDOW_BINARY;

    std::printf("idle CPU on display %s: user+sys over %.0f s after %.0f s to settle, median of %d rounds\n",
                display, kIdleSeconds, kSettleSeconds, kRounds);
    const double readSeconds = launchToReadSeconds(editor);
    // The editor idles once its keyboard has been read.
    const double editorSettle = kSettleSeconds + (readSeconds > 0.0 ? readSeconds : 0.0);

    struct Program
    {
        const char* label;
        std::vector<std::string> args;
        double settle;
        std::vector<double> ms;
    };
    Program programs[] = {
        {"empty JUCE window 980 x 680", {empty}, kSettleSeconds, {}},
        {"the same with a TooltipWindow", {empty, "--tooltips"}, kSettleSeconds, {}},
        {"TovaRizi --simulate Tova37", {editor, "--simulate", "Tova37"}, editorSettle, {}},
    };
    for (int round = 0; round < kRounds; ++round)
        for (auto& p : programs)
        {
            const double ms = idleCpuMs(p.args, p.settle);
            if (ms < 0.0)
            {
                std::printf("%s did not keep running\n", p.label);
                return 1;
            }
            p.ms.push_back(ms);
        }

    for (const auto& p : programs)
    {
        std::string rounds;
        for (double ms : p.ms)
            rounds += " " + std::to_string(int(ms));
        std::printf("%-34s %8.0f ms  (%.2f %% of one core; rounds:%s)\n", p.label, median(p.ms),
                    median(p.ms) / (kIdleSeconds * 10.0), rounds.c_str());
    }
    const double emptyMs = median(programs[0].ms), tipsMs = median(programs[1].ms),
                 editorMs = median(programs[2].ms);
    if (emptyMs > 0.0)
        std::printf("%-34s %8.2f   (goal %.1f or less)\n", "ratio editor / empty window", editorMs / emptyMs,
                    kGoal);
    else
        std::printf("%-34s %8s   (the empty window used no measurable CPU)\n", "ratio editor / empty window",
                    "-");
    if (tipsMs > 0.0)
        std::printf("%-34s %8.2f\n", "ratio editor / window with tooltips", editorMs / tipsMs);
    if (readSeconds > 0.0)
        std::printf("%-34s %8.0f ms  (snapshot written, polled every 100 ms)\n", "launch to a read keyboard",
                    readSeconds * 1000.0);
    else
        std::printf("%-34s %8s   (no snapshot within %.0f s)\n", "launch to a read keyboard", "-",
                    kReadTimeoutSeconds);
    return 0;
}
